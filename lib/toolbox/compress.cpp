#include "lib/toolbox/compress.h"

#include <zlib.h>
extern "C" {
#include <heatshrink_decoder.h>
}

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

struct CompressStreamDecoder : vesk::Pinned {
    CompressStreamDecoder(CompressIoCallback callback, size_t buffer_size)
        : read_cb{std::move(callback)}, decode_buffer(buffer_size) {}
    virtual ~CompressStreamDecoder() = default;

    virtual int32_t read(uint8_t* out, size_t size) = 0;
    virtual bool seek(size_t position) = 0;
    /// Also prepares a new decoder for its first read.
    virtual bool reset() = 0;
    virtual bool verify() = 0;

    /// Decodes and drops `count` bytes; false if there are fewer.
    bool discard(size_t count, size_t step_size) {
        std::vector<uint8_t> scratch(std::min(count, step_size));
        while (count > 0) {
            const int32_t step = read(scratch.data(), std::min(count, scratch.size()));
            if (step <= 0) return false;
            count -= static_cast<size_t>(step);
        }
        return true;
    }

    CompressIoCallback read_cb;
    std::vector<uint8_t> decode_buffer; ///< Compressed input.
    size_t delivered = 0;
};

namespace {

constexpr char TAG[] = "Compress";

class GzipDecoder final : public CompressStreamDecoder {
public:
    explicit GzipDecoder(CompressIoCallback callback)
        : CompressStreamDecoder{std::move(callback), kInputSize} {}
    ~GzipDecoder() override { inflateEnd(&stream_); }

    int32_t read(uint8_t* out, size_t size) override {
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(size);
        while (stream_.avail_out > 0 && !is_complete_) {
            if (stream_.avail_in == 0 && !refill()) return -1;
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR) break; // The input has run out.
            if (status != Z_OK && status != Z_STREAM_END) {
                VESK_LOG_E(TAG, "gz_read: inflate returned %d (%s)", status,
                           stream_.msg ? stream_.msg : "no message");
                return -1;
            }
            is_complete_ = status == Z_STREAM_END;
        }
        const size_t count = size - stream_.avail_out;
        delivered += count;
        return static_cast<int32_t>(count);
    }

    bool seek(size_t position) override {
        if (discard(position - delivered, kScratchSize)) return true;
        VESK_LOG_E(TAG, "gz_read error");
        return false;
    }

    bool reset() override {
        inflateEnd(&stream_);
        stream_ = {};
        // Where zlib is a shared library, its own allocator is not ours.
        stream_.zalloc = [](void*, uInt count, uInt size) { return std::calloc(count, size); };
        stream_.zfree = [](void*, void* block) { std::free(block); };
        is_complete_ = false;
        delivered = 0;
        const int status = inflateInit2(&stream_, kGzipWindowBits);
        if (status != Z_OK) VESK_LOG_E(TAG, "inflateInit2 returned %d", status);
        return status == Z_OK;
    }

    /// zlib reports the end of the stream only once the trailer has matched.
    bool verify() override {
        discard(SIZE_MAX, kScratchSize);
        return is_complete_;
    }

private:
    static constexpr size_t kInputSize = 8192;
    static constexpr size_t kScratchSize = 1024;
    static constexpr int kGzipWindowBits = 16 + MAX_WBITS;

    bool refill() {
        const int32_t count = read_cb(decode_buffer.data(), decode_buffer.size());
        if (count < 0) {
            VESK_LOG_E(TAG, "gz_read: read_cb failed with %" PRId32, count);
            return false;
        }
        stream_.next_in = decode_buffer.data();
        stream_.avail_in = static_cast<uInt>(count);
        return true;
    }

    z_stream stream_{};
    bool is_complete_ = false;
};

class HeatshrinkDecoder final : public CompressStreamDecoder {
public:
    HeatshrinkDecoder(const CompressConfigHeatshrink& config, CompressIoCallback callback)
        : CompressStreamDecoder{std::move(callback), config.input_buffer_sz},
          decoder_{heatshrink_decoder_alloc(config.input_buffer_sz, narrow(config.window_sz2),
                                            narrow(config.lookahead_sz2))} {}

    int32_t read(uint8_t* out, size_t size) override {
        for (size_t done = 0; done < size;) {
            size_t count = 0;
            if (heatshrink_decoder_poll(decoder_.get(), out + done, size - done, &count) < 0) {
                return -1;
            }
            done += count;
            if (done < size && !feed()) return -1;
        }
        delivered += size;
        return static_cast<int32_t>(size);
    }

    bool seek(size_t position) override {
        return discard(position - delivered, decode_buffer.size());
    }

    bool reset() override {
        if (!decoder_) return false;
        heatshrink_decoder_reset(decoder_.get());
        pending_ = {};
        delivered = 0;
        return true;
    }

    bool verify() override { return true; }

private:
    /// Too large a size stays too large, for the library to refuse.
    static uint8_t narrow(uint16_t size) {
        return static_cast<uint8_t>(std::min<uint16_t>(size, UINT8_MAX));
    }

    /// False at the end of the source and on an error.
    bool feed() {
        if (pending_.empty()) {
            const int32_t count = read_cb(decode_buffer.data(), decode_buffer.size());
            if (count <= 0) return false;
            pending_ = std::span{decode_buffer}.first(static_cast<size_t>(count));
        }
        size_t taken = 0;
        heatshrink_decoder_sink(decoder_.get(), pending_.data(), pending_.size(), &taken);
        pending_ = pending_.subspan(taken);
        return taken > 0;
    }

    vesk::Owned<heatshrink_decoder, heatshrink_decoder_free> decoder_;
    std::span<uint8_t> pending_; ///< Read, but not yet taken by the decoder.
};

} // namespace

CompressStreamDecoder* compress_stream_decoder_alloc(CompressType type,
                                                     const CompressConfigHeatshrink* config,
                                                     CompressIoCallback read_cb) {
    vesk_check(read_cb);
    std::unique_ptr<CompressStreamDecoder> decoder;
    if (type == CompressTypeGzip) {
        decoder = std::make_unique<GzipDecoder>(std::move(read_cb));
    } else if (type == CompressTypeHeatshrink) {
        vesk_check(config);
        decoder = std::make_unique<HeatshrinkDecoder>(*config, std::move(read_cb));
    } else {
        vesk_crash("Unimplemented");
    }
    return decoder->reset() ? decoder.release() : nullptr;
}

void compress_stream_decoder_free(CompressStreamDecoder* decoder) {
    vesk_check(decoder);
    delete decoder;
}

int32_t compress_stream_decoder_read(CompressStreamDecoder* decoder, uint8_t* out, size_t size) {
    vesk_check(decoder && out);
    return decoder->read(out, size);
}

bool compress_stream_decoder_seek(CompressStreamDecoder* decoder, size_t position) {
    vesk_check(decoder && position >= decoder->delivered);
    return decoder->seek(position);
}

size_t compress_stream_decoder_tell(CompressStreamDecoder* decoder) {
    vesk_check(decoder);
    return decoder->delivered;
}

bool compress_stream_decoder_reset(CompressStreamDecoder* decoder) {
    vesk_check(decoder);
    return decoder->reset();
}

bool compress_stream_decoder_verify(CompressStreamDecoder* decoder) {
    vesk_check(decoder);
    return decoder->verify();
}
