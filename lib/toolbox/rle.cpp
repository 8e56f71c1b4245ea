#include "lib/toolbox/rle.h"

#include "lib/bytes/bytes.h"
#include "lib/vesk/check.h"

#include <algorithm>

namespace {

constexpr uint8_t kLiteralFlag = 0x80;
constexpr size_t kMaxCount = 0x7F;
constexpr size_t kMinRepeat = 3;
/// Shorter runs stay inside a literal, as leaving it costs two more headers.
constexpr size_t kMinRunToEndLiteral = 5;

/// How many equal blocks `blocks` begins with, counted up to `limit`.
size_t run_length(ByteView blocks, size_t block_size, size_t limit) {
    size_t count = 1;
    while (count < limit && (count + 1) * block_size <= blocks.size() &&
           std::memcmp(blocks.data(), &blocks[count * block_size], block_size) == 0) {
        ++count;
    }
    return count;
}

size_t literal_length(ByteView blocks, size_t block_size) {
    size_t count = 0;
    while (count < kMaxCount && (count + 1) * block_size <= blocks.size()) {
        const size_t run =
            run_length(blocks.subspan(count * block_size), block_size, kMinRunToEndLiteral);
        if (run == kMinRunToEndLiteral) break;
        count += run;
    }
    return std::min(count, kMaxCount);
}

} // namespace

bool rle_compress(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len,
                  size_t block_size, size_t* result_len) {
    vesk_check(src && dest && block_size > 0);
    ByteWriter out{{dest, dest_len > 0 ? dest_len - 1 : 0}};
    for (ByteView rest{src, src_len}; rest.size() >= block_size && out.ok();) {
        size_t count = run_length(rest, block_size, kMaxCount);
        if (count >= kMinRepeat) {
            out.u8(static_cast<uint8_t>(count)).bytes(rest.first(block_size));
        } else {
            count = literal_length(rest, block_size);
            out.u8(static_cast<uint8_t>(kLiteralFlag | count))
                .bytes(rest.first(count * block_size));
        }
        rest = rest.subspan(count * block_size);
    }
    *result_len = out.ok() ? out.position() : 0;
    return out.ok();
}

bool rle_decompress(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len,
                    size_t block_size, size_t* result_len) {
    ByteReader in{{src, src_len}};
    ByteWriter out{{dest, dest_len}};
    while (in.remaining() > 0 && out.ok()) {
        const uint8_t header = in.u8();
        const size_t count = header & kMaxCount;
        if (header & kLiteralFlag) {
            out.bytes(in.bytes(count * block_size));
        } else if (block_size == 1) {
            out.fill(count, in.u8());
        } else {
            const ByteView block = in.bytes(block_size);
            for (size_t i = 0; i < count; ++i) out.bytes(block);
        }
    }
    if (!in.ok() || !out.ok()) return false;
    *result_len = out.position();
    return true;
}
