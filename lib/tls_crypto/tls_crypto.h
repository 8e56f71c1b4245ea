/// The device's certificates, and signatures by the key that never leaves the co-processor (record
/// "tls_crypto").
///
/// Any thread. The calls block, for a second at most at each of their steps.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kTlsCryptoMessageMaxSize = 800;
/// For opening the record, which never appears if the link does not come up.
inline constexpr uint32_t kTlsCryptoOpenTimeoutMs = 1000;

enum TlsCryptoKeyId : uint8_t { TlsCryptoKeyIdIntermediate, TlsCryptoKeyIdDevice };

enum TlsCryptoStatus : uint8_t {
    TlsCryptoStatusOk,
    TlsCryptoStatusErrorTimeout,
    TlsCryptoStatusErrorInternal,
};

/// DER.
struct TlsCryptoCertificate {
    uint8_t bytes[800] = {};
    uint32_t length = 0;
};

/// ECDSA on P-256, in the DER form that TLS carries.
struct TlsCryptoSignature {
    uint8_t bytes[80] = {};
    uint32_t length = 0;
};

struct TlsCrypto;

int32_t tls_crypto_srv(void* context);

TlsCryptoStatus tls_crypto_get_certificate(TlsCrypto* tls_crypto, TlsCryptoKeyId key_id,
                                           TlsCryptoCertificate* certificate);

/// The co-processor hashes the message, of 1 to 800 bytes, with SHA-256 and signs the hash.
TlsCryptoStatus tls_crypto_sign(TlsCrypto* tls_crypto, TlsCryptoKeyId key_id, const void* message,
                                size_t message_len, TlsCryptoSignature* signature);
