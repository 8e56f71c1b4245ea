#include "lib/toolbox/tls_config.h"

TlsConfigValidationStatus tls_config_validate(const TlsConfig& config) {
    const auto& [type, paths] = config.client_cert_info;
    if (type == TlsClientCertTypeNone || type == TlsClientCertTypeDevice) {
        return TlsConfigValidationStatusOk;
    }
    if (type != TlsClientCertTypeCustom) return TlsConfigValidationStatusInvalidType;
    if (paths.certificate.empty()) return TlsConfigValidationStatusClientCertNotSpecified;
    if (paths.private_key.empty()) return TlsConfigValidationStatusPrivateKeyNotSpecified;
    return TlsConfigValidationStatusOk;
}
