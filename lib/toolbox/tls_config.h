#pragma once
/// How a TLS client identifies itself and whether it checks its server.

#include <string>

enum TlsClientCertType {
    TlsClientCertTypeNone,
    TlsClientCertTypeDevice, ///< The certificate and key held by the co-processor.
    TlsClientCertTypeCustom, ///< The files of `TlsClientCertPaths`.
    TlsClientCertTypeInvalid,
};

struct TlsClientCertPaths {
    std::string certificate;
    std::string private_key;
};

struct TlsClientCertInfo {
    TlsClientCertType type = TlsClientCertTypeNone;
    TlsClientCertPaths paths;
};

/// By default there is no client certificate and the server is verified.
struct TlsConfig {
    TlsClientCertInfo client_cert_info;
    bool is_server_cert_ignored = false;
};

enum TlsConfigValidationStatus {
    TlsConfigValidationStatusOk,
    TlsConfigValidationStatusInvalidType,
    TlsConfigValidationStatusClientCertNotSpecified,
    TlsConfigValidationStatusPrivateKeyNotSpecified,
};

TlsConfigValidationStatus tls_config_validate(const TlsConfig& config);
