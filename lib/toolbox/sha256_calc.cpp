#include "lib/toolbox/sha256_calc.h"

#include "lib/toolbox/hex.h"
#include "lib/vesk/check.h"

#include <mbedtls/sha256.h>

Sha256Digest sha256_calc_buffer(const void* buffer, size_t size) {
    vesk_check(buffer);
    Sha256Digest digest{};
    vesk_check(mbedtls_sha256(static_cast<const uint8_t*>(buffer), size, digest.data(), 0) == 0);
    return digest;
}

std::string sha256_string_calc_buffer(const void* buffer, size_t size) {
    return hex_bytes_to_string(sha256_calc_buffer(buffer, size));
}
