/// Fills the context that Mongoose's own binding then uses to shake hands, read, write and free.
#include "lib/mongoose_tls/mongoose_tls.h"

#include "lib/ca_storage/ca_storage.h"
#include "lib/datetime/datetime.h"
#include "lib/mongoose_tls/client_certificate.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/rtc.h"

#include <mongoose.h>

namespace {

constexpr auto& TAG = kMongooseTlsTag;

void mongoose_tls_debug_cb(void* connection, int level, const char*, int, const char* message) {
    VESK_LOG_I(TAG, "%lu %d %.*s", static_cast<mg_connection*>(connection)->id, level,
               static_cast<int>(strlen(message)) - 1, message);
}

int transport_send(void* connection, const unsigned char* data, size_t size) {
    const long result = mg_io_send(static_cast<mg_connection*>(connection), data, size);
    if (result == MG_IO_WAIT) return MBEDTLS_ERR_SSL_WANT_WRITE;
    return result < 0 ? MBEDTLS_ERR_NET_SEND_FAILED : static_cast<int>(result);
}

int transport_receive(void* connection, unsigned char* buffer, size_t size) {
    const long result = mg_io_recv(static_cast<mg_connection*>(connection), buffer, size);
    if (result == MG_IO_WAIT) return MBEDTLS_ERR_SSL_WANT_READ;
    return result < 0 ? MBEDTLS_ERR_NET_RECV_FAILED : static_cast<int>(result);
}

/// The library is built without a clock, so that only the end of a certificate's life counts. Its
/// start must not: the RTC lags by months until it has been set, and nothing tells when it has.
int refuse_if_expired(void*, mbedtls_x509_crt* certificate, int /*depth*/, uint32_t* flags) {
    DateTimeMs clock;
    vesk_hal_rtc_get_datetime(&clock);
    const DateTime& t = clock.dt;
    const mbedtls_x509_time now{t.year, t.month, t.dayofmonth, t.hour, t.minute, t.second};
    if (mbedtls_x509_time_cmp(&certificate->valid_to, &now) < 0) {
        VESK_LOG_E(TAG, "A certificate of the server's has expired, or the clock is ahead");
        *flags |= MBEDTLS_X509_BADCERT_EXPIRED;
    }
    return 0;
}

bool succeeded(const char* function, int error) {
    if (error) VESK_LOG_E(TAG, "%s() failed: -%04X", function, -error);
    return !error;
}

mg_tls* create_context() {
    auto* const tls = static_cast<mg_tls*>(mg_calloc(1, sizeof(mg_tls)));
    psa_crypto_init();
    mbedtls_ssl_init(&tls->ssl);
    mbedtls_ssl_config_init(&tls->conf);
    mbedtls_x509_crt_init(&tls->ca);
    mbedtls_x509_crt_init(&tls->cert);
    mbedtls_pk_init(&tls->pk);
    return tls;
}

bool configure_protocol(mg_tls& tls, mg_connection* connection) {
    const int endpoint = connection->is_client ? MBEDTLS_SSL_IS_CLIENT : MBEDTLS_SSL_IS_SERVER;
    mbedtls_ssl_conf_dbg(&tls.conf, mongoose_tls_debug_cb, connection);
    const int error = mbedtls_ssl_config_defaults(&tls.conf, endpoint, MBEDTLS_SSL_TRANSPORT_STREAM,
                                                  MBEDTLS_SSL_PRESET_DEFAULT);
    mbedtls_ssl_conf_rng(&tls.conf, mongoose_tls_random, nullptr);
    mbedtls_ssl_conf_min_tls_version(&tls.conf, MBEDTLS_SSL_VERSION_TLS1_2);
    mbedtls_ssl_conf_max_tls_version(&tls.conf, MBEDTLS_SSL_VERSION_TLS1_3);
    return succeeded("mbedtls_ssl_config_defaults", error);
}

bool configure_server_check(mg_tls& tls, const char* url, bool is_server_cert_ignored) {
    const vesk::Record<CaStorage> ca_storage{"ca_storage"};
    mbedtls_ssl_conf_ca_chain(&tls.conf, ca_storage_get_cert_chain(ca_storage.get()), nullptr);
    mbedtls_ssl_conf_authmode(&tls.conf, is_server_cert_ignored ? MBEDTLS_SSL_VERIFY_NONE
                                                                : MBEDTLS_SSL_VERIFY_REQUIRED);
    mbedtls_ssl_conf_verify(&tls.conf, refuse_if_expired, nullptr);
    const mg_str host = mg_url_host(url);
    if (host.len == 0) {
        VESK_LOG_E(TAG, "Failed to determine hostname");
        return false;
    }
    return succeeded("mbedtls_ssl_set_hostname",
                     mbedtls_ssl_set_hostname(&tls.ssl, std::string{host.buf, host.len}.c_str()));
}

bool configure_client_certificate(mg_tls& tls, const TlsClientCertInfo& info) {
    if (info.type == TlsClientCertTypeNone) return true;
    const bool is_loaded =
        info.type == TlsClientCertTypeDevice
            ? mongoose_tls_load_device_certificate(&tls.cert, &tls.pk)
            : info.type == TlsClientCertTypeCustom &&
                  mongoose_tls_load_custom_certificate(info.paths, &tls.cert, &tls.pk);
    if (is_loaded && succeeded("mbedtls_ssl_conf_own_cert",
                               mbedtls_ssl_conf_own_cert(&tls.conf, &tls.cert, &tls.pk))) {
        return true;
    }
    VESK_LOG_E(TAG, "Failed to load client certificates");
    return false;
}

} // namespace

bool mongoose_tls_init(mg_connection* connection, const char* url, const TlsConfig* config) {
    vesk_check(connection && url && config);
    if (connection->is_listening) {
        VESK_LOG_E(TAG, "TLS is only for outgoing connections");
        return false;
    }
    mg_tls& tls = *create_context();
    connection->tls = &tls;
    if (!configure_protocol(tls, connection) ||
        !configure_server_check(tls, url, config->is_server_cert_ignored) ||
        !configure_client_certificate(tls, config->client_cert_info) ||
        !succeeded("mbedtls_ssl_setup", mbedtls_ssl_setup(&tls.ssl, &tls.conf))) {
        mg_tls_free(connection);
        return false;
    }
    connection->is_tls = 1;
    connection->is_tls_hs = 1;
    mbedtls_ssl_set_bio(&tls.ssl, connection, transport_send, transport_receive, nullptr);
    return true;
}
