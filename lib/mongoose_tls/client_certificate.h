/// The certificate chain and key with which a TLS client identifies itself.
#pragma once

#include "lib/toolbox/tls_config.h"

#include <mbedtls/x509_crt.h>

inline constexpr char kMongooseTlsTag[] = "MongooseTls";

/// Fills `chain` and `key`, which have been initialised, or logs why it cannot.
bool mongoose_tls_load_device_certificate(mbedtls_x509_crt* chain, mbedtls_pk_context* key);
bool mongoose_tls_load_custom_certificate(const TlsClientCertPaths& paths, mbedtls_x509_crt* chain,
                                          mbedtls_pk_context* key);

/// A random source in the library's form.
int mongoose_tls_random(void* context, unsigned char* buffer, size_t size);
