/// Opening, keeping and closing the connection to the broker.
#include "applications/services/mqtt/mqtt_i.h"

#include "lib/api_version/api_version.h"
#include "lib/mongoose_tls/mongoose_tls.h"
#include "lib/product/product.h"
#include "lib/version/version.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr uint16_t kKeepAliveS = 600;
constexpr uint32_t kMaxReconnectDelayMs = 60'000;
/// How long a session must last after its subscriptions were granted before the back-off starts
/// again from the beginning. A broker that hangs up on every session at once, say over a message
/// it keeps for the device, is tried ever more slowly.
constexpr uint32_t kSessionHeldMs = 10'000;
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

/// A variable-length integer and the offset after it; nothing if it is cut or too long.
std::optional<std::pair<uint32_t, size_t>> read_varint(mg_str bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t index = 0; index < 4 && offset + index < bytes.len; ++index) {
        const auto byte = static_cast<uint8_t>(bytes.buf[offset + index]);
        value |= uint32_t{byte & 0x7Fu} << (7 * index);
        if (!(byte & 0x80)) return std::pair{value, offset + index + 1};
    }
    return {};
}

/// The limits that the broker's CONNACK sets: the largest packet that it takes, and the keep-alive
/// that replaces the device's own. The device must keep to both, or the broker hangs up.
void take_broker_limits(Mqtt* mqtt, const mg_mqtt_message& connack) {
    mqtt->broker_max_packet_size = UINT32_MAX;
    mqtt->keep_alive_s = kKeepAliveS;
    // The fixed header, the acknowledge flags and the reason code come before the properties.
    const auto remaining = read_varint(connack.dgram, 1);
    const auto properties =
        remaining ? read_varint(connack.dgram, remaining->second + 2) : std::nullopt;
    if (!properties) return;
    mg_mqtt_message message = connack;
    message.props_start = properties->second;
    message.props_size = properties->first;
    mg_mqtt_prop property{};
    for (size_t offset = 0; (offset = mg_mqtt_next_prop(&message, &property, offset));) {
        if (property.id == MQTT_PROP_MAXIMUM_PACKET_SIZE && property.iv > 0) {
            mqtt->broker_max_packet_size = property.iv;
        } else if (property.id == MQTT_PROP_SERVER_KEEP_ALIVE) {
            mqtt->keep_alive_s = static_cast<uint16_t>(property.iv);
        }
    }
}

void handle_connack(Mqtt* mqtt, const mg_mqtt_message& connack) {
    if (connack.ack != 0) {
        VESK_LOG_E(kMqttTag, "MQTT Connect error, code 0x%02X", connack.ack);
        return;
    }
    VESK_LOG_I(kMqttTag, "MQTT Connected");
    take_broker_limits(mqtt, connack);
    mqtt_set_status(mqtt, mqtt->saved_state.is_valid() ? MqttStatusConnectedLinked
                                                       : MqttStatusConnectedNotLinked);
    for (const MqttSubscription& subscription : mqtt->subscriptions) {
        mqtt_subscription_activate(mqtt, subscription);
    }
    // A keep-alive of 0 turns the broker's watch off, but the device still wants to know.
    const uint16_t ping_interval_s = mqtt->keep_alive_s > 0 ? mqtt->keep_alive_s : kKeepAliveS;
    mqtt->ping_timer.start_repeating(ping_interval_s * 1000);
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
        mqtt->held_timer.start_once(kSessionHeldMs);
    } else {
        mqtt_handle_subscribe_error(mqtt, reason);
    }
}

void handle_command(Mqtt* mqtt, const mg_mqtt_message& packet) {
    switch (packet.cmd) {
    case MQTT_CMD_SUBACK: handle_suback(mqtt, packet.dgram.buf[packet.dgram.len - 1]); break;
    case MQTT_CMD_CONNACK: handle_connack(mqtt, packet); break;
    case MQTT_CMD_PINGRESP:
        VESK_LOG_D(kMqttTag, "<- PONG");
        mqtt->is_ping_unanswered = false;
        break;
    case MQTT_CMD_PUBREL: mqtt_receive_pubrel(mqtt, packet.id); break;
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
    mqtt->held_timer.stop();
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
    // MG_EV_MQTT_OPEN carries only the reason code, and the CONNACK follows as a command.
    case MG_EV_MQTT_CMD: handle_command(mqtt, *static_cast<mg_mqtt_message*>(data)); break;
    case MG_EV_MQTT_MSG: mqtt_receive(mqtt, static_cast<mg_mqtt_message*>(data)); break;
    case MG_EV_CLOSE: handle_close(mqtt); break;
    }
}

} // namespace

void mqtt_connection_open(Mqtt* mqtt) {
    mqtt->should_reconnect_now = false;
    mqtt->is_close_requested = false;
    mqtt->open_exchanges = 0;
    mqtt->receipts.clear();
    mqtt->is_ping_unanswered = false;

    const std::string user = vesk::format("KelmoStrip device %s", mqtt->device_serial.c_str());
    const std::string will_topic = mqtt_make_topic_path(mqtt, MqttScopeDevice, "up", "presence");
    mg_mqtt_prop will_delay{};
    will_delay.id = MQTT_PROP_WILL_DELAY_INTERVAL;
    std::array<mg_mqtt_prop, 2> limits{};
    limits[0].id = MQTT_PROP_RECEIVE_MAXIMUM;
    limits[0].iv = kMqttReceiveMaximum;
    limits[1].id = MQTT_PROP_MAXIMUM_PACKET_SIZE;
    limits[1].iv = kMqttMaxPacketSize;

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
    options.props = limits.data();
    options.num_props = limits.size();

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
    // A broker that has stopped answering may keep the connection open for ever.
    if (mqtt->is_ping_unanswered) {
        VESK_LOG_W(kMqttTag, "No answer to the last PING");
        return mqtt_connection_abort(mqtt);
    }
    VESK_LOG_D(kMqttTag, "-> PING");
    mqtt->is_ping_unanswered = true;
    mg_mqtt_ping(mqtt->conn);
}

void mqtt_connection_hold(Mqtt* mqtt) {
    mqtt->reconnect_delay_ms = kMqttFirstReconnectDelayMs;
}
