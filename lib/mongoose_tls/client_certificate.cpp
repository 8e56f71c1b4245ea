#include "lib/mongoose_tls/client_certificate.h"

#include "lib/bytes/bytes.h"
#include "lib/storage/scoped_file.h"
#include "lib/tls_crypto/tls_crypto.h"
#include "lib/vesk/vesk.h"

#include <library/pk_wrap.h>
#include <mongoose.h>

#include <algorithm>
#include <vector>

namespace {

constexpr auto& TAG = kMongooseTlsTag;

constexpr uint64_t kMaxFileSize = 64 * 1024;

const char* describe(TlsCryptoStatus status) {
    return status == TlsCryptoStatusErrorTimeout ? "timeout" : "internal error";
}

int mongoose_tls_pk_sign_with_hw_crypto(mbedtls_md_type_t digest, const unsigned char* message,
                                        size_t message_size, unsigned char* out, size_t out_size,
                                        size_t* out_length) {
    if (digest != MBEDTLS_MD_SHA256) {
        VESK_LOG_E(TAG, "Unsupported MD algorithm 0x%02X", digest);
        return MBEDTLS_ERR_SSL_FEATURE_UNAVAILABLE;
    }
    TlsCryptoSignature signature;
    const TlsCryptoStatus status =
        tls_crypto_sign(vesk::Record<TlsCrypto>{"tls_crypto"}.get(), TlsCryptoKeyIdDevice, message,
                        message_size, &signature);
    if (status != TlsCryptoStatusOk) {
        VESK_LOG_E(TAG, "Failed to sign with hw crypto: %s", describe(status));
        return status == TlsCryptoStatusErrorTimeout ? MBEDTLS_ERR_SSL_TIMEOUT
                                                     : MBEDTLS_ERR_SSL_INTERNAL_ERROR;
    }
    if (signature.length > out_size) return MBEDTLS_ERR_SSL_BUFFER_TOO_SMALL;
    std::copy_n(signature.bytes, signature.length, out);
    *out_length = signature.length;
    return 0;
}

/// A key that holds no material. `sign_message_func` is our patch to the library.
constexpr mbedtls_pk_info_t kDeviceKey{
    .type = MBEDTLS_PK_ECKEY,
    .name = "ECDSA_HW",
    .get_bitlen = [](mbedtls_pk_context*) -> size_t { return 256; },
    .can_do = [](mbedtls_pk_type_t type) -> int {
        return type == MBEDTLS_PK_ECKEY || type == MBEDTLS_PK_ECDSA;
    },
    .sign_message_func = mongoose_tls_pk_sign_with_hw_crypto,
};

bool append_certificates(mbedtls_x509_crt* chain, ByteView data) {
    const int error = mbedtls_x509_crt_parse(chain, data.data(), data.size());
    if (error) VESK_LOG_E(TAG, "Cert parse error -0x%04X", -error);
    return !error;
}

bool append_from_coprocessor(mbedtls_x509_crt* chain, TlsCryptoKeyId key_id) {
    const vesk::Record<TlsCrypto> tls_crypto{"tls_crypto", kTlsCryptoOpenTimeoutMs};
    TlsCryptoCertificate certificate;
    const TlsCryptoStatus status =
        tls_crypto ? tls_crypto_get_certificate(tls_crypto.get(), key_id, &certificate)
                   : TlsCryptoStatusErrorTimeout;
    if (status != TlsCryptoStatusOk) {
        VESK_LOG_E(TAG, "Failed to get certificate from hw crypto: %s", describe(status));
        return false;
    }
    return append_certificates(chain, {certificate.bytes, certificate.length});
}

/// Empty on failure. PEM gets the terminator that its parser needs; a DER key would not bear one.
std::vector<uint8_t> read_file(const std::string& path) {
    const vesk::Record<Storage> storage{"storage"};
    ScopedFile file{storage.get(), path.c_str()};
    if (!file) {
        VESK_LOG_E(TAG, "Failed to open file for reading: %s",
                   storage_error_get_desc(file.error()));
        return {};
    }
    const uint64_t size = file.size();
    std::vector<uint8_t> content(static_cast<size_t>(std::min(size, kMaxFileSize)));
    if (size == 0 || size > kMaxFileSize) {
        VESK_LOG_E(TAG, "Failed to read file: %s", size == 0 ? "empty" : "too large");
        return {};
    }
    if (file.read(content) != size) {
        VESK_LOG_E(TAG, "Failed to read file: %s", storage_error_get_desc(file.error()));
        return {};
    }
    if (text_view(content).find("-----BEGIN ") != std::string_view::npos) content.push_back(0);
    return content;
}

} // namespace

int mongoose_tls_random(void*, unsigned char* buffer, size_t size) {
    return mg_random(buffer, size) ? 0 : MBEDTLS_ERR_SSL_NO_RNG;
}

bool mongoose_tls_load_device_certificate(mbedtls_x509_crt* chain, mbedtls_pk_context* key) {
    return append_from_coprocessor(chain, TlsCryptoKeyIdDevice) &&
           append_from_coprocessor(chain, TlsCryptoKeyIdIntermediate) &&
           mbedtls_pk_setup(key, &kDeviceKey) == 0;
}

bool mongoose_tls_load_custom_certificate(const TlsClientCertPaths& paths, mbedtls_x509_crt* chain,
                                          mbedtls_pk_context* key) {
    const std::vector<uint8_t> certificates = read_file(paths.certificate);
    if (certificates.empty() || !append_certificates(chain, certificates)) return false;

    const std::vector<uint8_t> key_file = read_file(paths.private_key);
    if (key_file.empty()) return false;
    const int error = mbedtls_pk_parse_key(key, key_file.data(), key_file.size(), nullptr, 0,
                                           mongoose_tls_random, nullptr);
    if (error) VESK_LOG_E(TAG, "Key parse error -0x%04X", -error);
    return !error;
}
