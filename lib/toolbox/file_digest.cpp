#include "lib/toolbox/file_digest.h"

#include "lib/toolbox/crc32_calc.h"
#include "lib/toolbox/hex.h"
#include "lib/vesk/base.h"
#include "lib/vesk/check.h"

#include <mbedtls/md5.h>
#include <mbedtls/sha256.h>

#include <array>
#include <vector>

namespace {

constexpr size_t kCrcBlockSize = 512;

class Md5 : vesk::Pinned {
public:
    static constexpr size_t kSize = 16;
    static constexpr size_t kBlockSize = 512;

    Md5() {
        mbedtls_md5_init(&context_);
        mbedtls_md5_starts(&context_);
    }
    ~Md5() { mbedtls_md5_free(&context_); }
    void update(const uint8_t* data, size_t size) { mbedtls_md5_update(&context_, data, size); }
    void finish(uint8_t* output) { mbedtls_md5_finish(&context_, output); }

private:
    mbedtls_md5_context context_;
};

class Sha256 : vesk::Pinned {
public:
    static constexpr size_t kSize = 32;
    /// Large, because whole update bundles go through it.
    static constexpr size_t kBlockSize = 32768;

    Sha256() {
        mbedtls_sha256_init(&context_);
        mbedtls_sha256_starts(&context_, 0);
    }
    ~Sha256() { mbedtls_sha256_free(&context_); }
    void update(const uint8_t* data, size_t size) { mbedtls_sha256_update(&context_, data, size); }
    void finish(uint8_t* output) { mbedtls_sha256_finish(&context_, output); }

private:
    mbedtls_sha256_context context_;
};

template <typename Digest>
bool calc_file(File* file, const char* path, uint8_t* output, FS_Error* file_error) {
    if (storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        Digest digest;
        std::vector<uint8_t> block(Digest::kBlockSize);
        size_t count = 0;
        do {
            count = storage_file_read(file, block.data(), block.size());
            digest.update(block.data(), count);
        } while (count > 0 && storage_file_get_error(file) == FSE_OK);
        digest.finish(output);
    }
    const FS_Error error = storage_file_get_error(file);
    if (file_error) *file_error = error;
    storage_file_close(file);
    return error == FSE_OK;
}

template <typename Digest>
bool string_calc_file(File* file, const char* path, std::string* output, FS_Error* file_error) {
    std::array<uint8_t, Digest::kSize> digest{};
    if (!calc_file<Digest>(file, path, digest.data(), file_error)) return false;
    *output = hex_bytes_to_string(digest);
    return true;
}

} // namespace

uint32_t crc32_calc_file(File* file, const FileCrcProgressCb& progress_cb) {
    vesk_check(storage_file_is_open(file) && storage_file_seek(file, 0, true));
    const uint64_t size = storage_file_size(file);
    std::vector<uint8_t> block(kCrcBlockSize);
    uint32_t crc = 0;
    for (uint64_t done = 0; done < size;) {
        const size_t count = storage_file_read(file, block.data(), block.size());
        if (count == 0) break;
        crc = crc32_calc_buffer(crc, block.data(), count);
        done += count;
        if (progress_cb && done % kCrcBlockSize == 0) {
            progress_cb(static_cast<uint8_t>(done * 100 / size));
        }
    }
    return crc;
}

bool md5_calc_file(File* file, const char* path, uint8_t output[16], FS_Error* file_error) {
    return calc_file<Md5>(file, path, output, file_error);
}

bool md5_string_calc_file(File* file, const char* path, std::string* output, FS_Error* file_error) {
    return string_calc_file<Md5>(file, path, output, file_error);
}

bool sha256_calc_file(File* file, const char* path, uint8_t output[32], FS_Error* file_error) {
    return calc_file<Sha256>(file, path, output, file_error);
}

bool sha256_string_calc_file(File* file, const char* path, std::string* output,
                             FS_Error* file_error) {
    return string_calc_file<Sha256>(file, path, output, file_error);
}
