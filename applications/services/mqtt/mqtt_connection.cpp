/// Opening, keeping and closing the connection to the broker.
#include "applications/services/mqtt/mqtt_i.h"

#include "applications/services/web_server/web_server.h"
#include "lib/mongoose_tls/mongoose_tls.h"
#include "lib/product/product.h"
#include "lib/version/version.h"

#include <algorithm>

namespace {

constexpr uint16_t kKeepAliveS = 600;
constexpr uint32_t kMaxReconnectDelayMs = 60'000;
/// How long a broker may take to receive the last messages.
constexpr uint32_t kCloseGraceMs = 3000;

enum MqttReasonCode : uint8_t {
    MqttReasonCodeGrantedQoS2 = 0x02,
    MqttReasonCodeNotAuthorized = 0x87,
};

const char* broker_url(const MqttConfig& config) {
    return config.server_url == kMqttDefaultServer ? product::broker_url
                                                   : config.server_url.c_str();
}

TlsConfig tls_config(const MqttConfig& config) {
    TlsConfig tls{.client_cert_info = {}, .is_server_cert_ignored = config.ignore_server_cert};
    if (config.client_cert_type == MqttClientCertTypeDefault) {
        tls.client_cert_info.type = TlsClientCertTypeDevice;
    } else if (config.client_cert_type == MqttClientCertTypeCustom) {
        tls.client_cert_info = {TlsClientCertTypeCustom,
                                {"/assets/device.crt", "/assets/device.key"}};
    }
    return tls;
}

void mqtt_set_status(Mqtt* mqtt, MqttStatus status) {
    if (std::exchange(mqtt->status, status) == status) return;
    mqtt->event_pubsub.publish({.type = MqttEventTypeStatusChanged, .status_changed = {status}});
}

void back_off(Mqtt* mqtt) {
    mqtt->reconnect_timer.start_once(mqtt->reconnect_delay_ms);
    mqtt->reconnect_delay_ms = std::min(2 * mqtt->reconnect_delay_ms, kMaxReconnectDelayMs);
}

/// A broker passes on a message of QoS 2 only at the end of its exchange; hanging up any earlier
/// would lose it.
void drain_when_settled(Mqtt* mqtt) {
    if (mqtt->is_close_requested && mqtt->open_exchanges == 0) mqtt->conn->is_draining = 1;
}

void start_tls(Mqtt* mqtt) {
    const char* url = broker_url(mqtt->settings.config);
    const TlsConfig config = tls_config(mqtt->settings.config);
    if (!mg_url_is_ssl(url) || mongoose_tls_init(mqtt->conn, url, &config)) return;
    // The login is waiting in the send buffer, and must not go out in the clear.
    mqtt_connection_abort(mqtt);
    mqtt_set_status(mqtt, MqttStatusError);
}

void publish_online(Mqtt* mqtt) {
    const Json presence = Json::object()
                              .set("firmware_version", version_get_version(version_get()))
                              .set("api_version", web_server_get_api_version_string())
                              .set("status", "online");
    mqtt_publish_internal(mqtt, MqttScopeDevice, MqttQosAtLeastOnce, "presence", presence.print());
}

void handle_connack(Mqtt* mqtt, uint8_t code) {
    if (code != 0) {
        VESK_LOG_E(kMqttTag, "MQTT Connect error, code 0x%02X", code);
        return;
    }
    VESK_LOG_I(kMqttTag, "MQTT Connected");
    mqtt_set_status(mqtt, mqtt->saved_state.is_valid() ? MqttStatusConnectedLinked
                                                       : MqttStatusConnectedNotLinked);
    for (const MqttSubscription& subscription : mqtt->subscriptions) {
        mqtt_subscription_activate(mqtt, subscription);
    }
    mqtt->ping_timer.start_repeating(kKeepAliveS * 1000);
    publish_online(mqtt);
}

void mqtt_handle_subscribe_error(Mqtt* mqtt, uint8_t reason) {
    VESK_LOG_E(kMqttTag, "Failed to subscribe, reason: 0x%02X", reason);
    if (mqtt->is_close_requested) return;
    const bool is_link_refused =
        reason == MqttReasonCodeNotAuthorized && mqtt->status == MqttStatusConnectedLinked;
    if (is_link_refused) {
        VESK_LOG_W(kMqttTag, "Outdated or invalid credentials, resetting");
        mqtt_reset_saved_state(mqtt);
    }
    mqtt_connection_close(mqtt, is_link_refused);
}

void handle_suback(Mqtt* mqtt, uint8_t reason) {
    VESK_LOG_T(kMqttTag, "MQTT SUBACK: 0x%02X", reason);
    if (reason <= MqttReasonCodeGrantedQoS2) {
        mqtt->reconnect_delay_ms = kMqttFirstReconnectDelayMs;
    } else {
        mqtt_handle_subscribe_error(mqtt, reason);
    }
}

void handle_command(Mqtt* mqtt, const mg_mqtt_message& packet) {
    switch (packet.cmd) {
    case MQTT_CMD_SUBACK: handle_suback(mqtt, packet.dgram.buf[packet.dgram.len - 1]); break;
    case MQTT_CMD_PINGRESP: VESK_LOG_D(kMqttTag, "<- PONG"); break;
    case MQTT_CMD_PINGREQ:
        VESK_LOG_D(kMqttTag, "PING request received");
        mg_mqtt_pong(mqtt->conn);
        break;
    case MQTT_CMD_PUBCOMP:
        if (mqtt->open_exchanges > 0) --mqtt->open_exchanges;
        drain_when_settled(mqtt);
        [[fallthrough]];
    default: VESK_LOG_T(kMqttTag, "MQTT CMD: %u", packet.cmd);
    }
}

void handle_close(Mqtt* mqtt) {
    VESK_LOG_W(kMqttTag, "MQTT Connection closed");
    mqtt->conn = nullptr;
    mqtt->ping_timer.stop();
    mqtt->close_timer.stop();
    mqtt_set_status(mqtt, MqttStatusNotConnected);
    if (!mqtt->is_wifi_up) return;
    if (mqtt->should_reconnect_now) {
        mqtt->reconnect_timer.start_once(0);
    } else {
        back_off(mqtt);
    }
}

void handle_event(mg_connection* connection, int event, void* data) {
    auto* mqtt = static_cast<Mqtt*>(connection->fn_data);
    switch (event) {
    case MG_EV_OPEN: mqtt->conn = connection; break;
    case MG_EV_CONNECT: start_tls(mqtt); break;
    case MG_EV_TLS_HS: VESK_LOG_D(kMqttTag, "TLS handshake done"); break;
    case MG_EV_MQTT_OPEN: handle_connack(mqtt, *static_cast<uint8_t*>(data)); break;
    case MG_EV_MQTT_CMD: handle_command(mqtt, *static_cast<mg_mqtt_message*>(data)); break;
    case MG_EV_MQTT_MSG: mqtt_deliver(mqtt, static_cast<mg_mqtt_message*>(data)); break;
    case MG_EV_CLOSE: handle_close(mqtt); break;
    }
}

} // namespace

void mqtt_connection_open(Mqtt* mqtt) {
    mqtt->should_reconnect_now = false;
    mqtt->is_close_requested = false;
    mqtt->open_exchanges = 0;

    const std::string user = vesk::format("KelmoStrip device %s", mqtt->device_serial.c_str());
    const std::string will_topic = mqtt_make_topic_path(mqtt, MqttScopeDevice, "up", "presence");
    mg_mqtt_prop will_delay{};
    will_delay.id = MQTT_PROP_WILL_DELAY_INTERVAL;

    mg_mqtt_opts options{};
    options.user = mg_str(user.c_str());
    options.pass = mg_str(mqtt->saved_state.token.c_str());
    options.client_id = mg_str(mqtt->saved_state.client_id.c_str());
    options.version = 5;
    options.keepalive = kKeepAliveS;
    options.clean = true;
    options.topic = mg_str(will_topic.c_str());
    options.message = mg_str(R"({"status":"offline"})");
    options.qos = MqttQosAtLeastOnce;
    options.will_props = &will_delay;
    options.num_will_props = 1;

    const char* url = broker_url(mqtt->settings.config);
    VESK_LOG_D(kMqttTag, "Connecting to %s ...", url);
    if (!mg_mqtt_connect(mqtt->loop.manager.get(), url, &options, handle_event, mqtt)) {
        mqtt_set_status(mqtt, MqttStatusError);
        back_off(mqtt);
    }
}

void mqtt_connection_close(Mqtt* mqtt, bool reconnect_now) {
    if (!mqtt->conn) return;
    mqtt->should_reconnect_now = reconnect_now;
    // Before the broker's welcome there is nothing to deliver but a login that is out of date.
    if (mqtt->status < MqttStatusConnectedNotLinked) return mqtt_connection_abort(mqtt);
    if (!std::exchange(mqtt->is_close_requested, true)) mqtt->close_timer.start_once(kCloseGraceMs);
    drain_when_settled(mqtt);
}

void mqtt_connection_abort(Mqtt* mqtt) {
    mqtt->is_close_requested = true;
    mqtt->conn->is_closing = 1;
}

void mqtt_connection_ping(Mqtt* mqtt) {
    VESK_LOG_D(kMqttTag, "-> PING");
    mg_mqtt_ping(mqtt->conn);
}
