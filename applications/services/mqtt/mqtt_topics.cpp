/// Topic paths, and the messages that travel on them in either direction.
#include "applications/services/mqtt/mqtt_i.h"

#include "lib/toolbox/utf8.h"

#include <cinttypes>
#include <optional>
#include <vector>

namespace {

/// Bounds the memory that a slow broker can take.
constexpr size_t kMaxWaitingBytes = 51'200;

enum MqttPropertyValueType : uint8_t { MqttPropertyValueTypeInteger, MqttPropertyValueTypeString };

struct MqttPropertyDesc {
    uint8_t id;
    MqttPropertyValueType value_type;
};

constexpr std::array<MqttPropertyDesc, MqttPropertyTypeMax> mqtt_property_desc_table{{
    {MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, MqttPropertyValueTypeInteger},
    {MQTT_PROP_RESPONSE_TOPIC, MqttPropertyValueTypeString},
    {MQTT_PROP_CORRELATION_DATA, MqttPropertyValueTypeString},
}};

bool is_scope_open(const Mqtt* mqtt, MqttScope scope) {
    if (mqtt->is_close_requested) return false;
    return mqtt->status == MqttStatusConnectedLinked ||
           (mqtt->status == MqttStatusConnectedNotLinked && scope == MqttScopeDevice);
}

/// What the last of the pattern's `wildcards` stands for, or else the whole path.
std::string_view topic_name(mg_str path, const char* pattern, size_t wildcards,
                            const char* complaint) {
    std::array<mg_str, 4> parts{};
    if (mg_match(path, mg_str(pattern), parts.data())) {
        path = parts[wildcards - 1];
    } else {
        VESK_LOG_E(kMqttTag, "%s", complaint);
    }
    return {path.buf, path.len};
}

std::optional<mg_mqtt_prop> find_property(const MqttMessage* message, MqttPropertyType type,
                                          MqttPropertyValueType value_type) {
    vesk_check(message && type < MqttPropertyTypeMax);
    const MqttPropertyDesc& wanted = mqtt_property_desc_table[type];
    vesk_check(wanted.value_type == value_type);
    mg_mqtt_prop property{};
    for (size_t offset = 0; (offset = mg_mqtt_next_prop(message->raw, &property, offset));) {
        if (property.id == wanted.id) return property;
    }
    return {};
}

size_t varint_size(size_t value) {
    size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

/// What the PUBLISH will come to on the wire, properties and all.
size_t publish_packet_size(const std::string& path, MqttQos qos, std::string_view data,
                           std::span<const MqttProperty> props) {
    size_t props_size = 0;
    for (const MqttProperty& property : props) {
        const bool is_integer =
            mqtt_property_desc_table[property.type].value_type == MqttPropertyValueTypeInteger;
        props_size += 1 + (is_integer ? 4 : 2 + property.string.size());
    }
    const size_t remaining = 2 + path.size() + (qos > MqttQosAtMostOnce ? 2 : 0) +
                             varint_size(props_size) + props_size + data.size();
    return 1 + varint_size(remaining) + remaining;
}

/// Neither C0 nor C1, nor DEL, nor a non-character.
bool is_printable(char32_t code) {
    const bool is_control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    const bool is_noncharacter = (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
    return !is_control && !is_noncharacter;
}

std::vector<mg_mqtt_prop> to_raw(std::span<const MqttProperty> props) {
    std::vector<mg_mqtt_prop> raw;
    for (const MqttProperty& property : props) {
        vesk_check(property.type < MqttPropertyTypeMax);
        raw.push_back({.id = mqtt_property_desc_table[property.type].id,
                       .iv = property.integer,
                       .key = {},
                       .val = mg_str_n(property.string.data(), property.string.size())});
    }
    return raw;
}

} // namespace

std::string mqtt_make_topic_path(const Mqtt* mqtt, MqttScope scope, const char* direction,
                                 const char* topic) {
    vesk_check(scope <= MqttScopeSession, "Invalid MqttScope value");
    const bool is_device = scope == MqttScopeDevice;
    const std::string& id = is_device ? mqtt->device_serial : mqtt->saved_state.session_id;
    return vesk::format("%s/%s/%s/v1/%s", is_device ? "devices" : "sessions", id.c_str(), direction,
                        topic);
}

MqttSubscription* mqtt_subscribe_internal(Mqtt* mqtt, MqttScope scope, MqttQos qos,
                                          const char* topic, MqttSubscriptionCallback callback) {
    mqtt->subscriptions.push_back({topic, scope, qos, std::move(callback)});
    mqtt_subscription_activate(mqtt, mqtt->subscriptions.back());
    return &mqtt->subscriptions.back();
}

void mqtt_subscription_activate(Mqtt* mqtt, const MqttSubscription& subscription) {
    if (!is_scope_open(mqtt, subscription.scope)) return;
    const std::string path =
        mqtt_make_topic_path(mqtt, subscription.scope, "down", subscription.topic.c_str());
    // The session id comes from the cloud, and a wildcard in it would widen the subscription.
    if (!mqtt_topic_name_is_valid(path)) {
        VESK_LOG_E(kMqttTag, "Invalid topic name, not subscribing");
        return;
    }
    VESK_LOG_D(kMqttTag, "Subscribing to %s", path.c_str());
    mg_mqtt_opts options{};
    options.topic = mg_str(path.c_str());
    options.qos = subscription.qos;
    mg_mqtt_sub(mqtt->conn, &options);
}

bool mqtt_publish_internal(Mqtt* mqtt, MqttScope scope, MqttQos qos, const char* topic,
                           std::string_view data, std::span<const MqttProperty> props) {
    if (!is_scope_open(mqtt, scope)) {
        VESK_LOG_E(kMqttTag, "Unable to publish: scope: %d, status: %d", scope, mqtt->status);
        return false;
    }
    if (mqtt->conn->send.len >= kMaxWaitingBytes) {
        VESK_LOG_W(kMqttTag, "Dropping %zu bytes from topic '%s'", data.size(), topic);
        return false;
    }
    const std::string path = mqtt_make_topic_path(mqtt, scope, "up", topic);
    if (!mqtt_topic_name_is_valid(path)) {
        VESK_LOG_E(kMqttTag, "Unable to publish: invalid topic name");
        return false;
    }
    if (const size_t size = publish_packet_size(path, qos, data, props);
        size > mqtt->broker_max_packet_size) {
        VESK_LOG_W(kMqttTag, "Dropping %zu bytes from topic '%s': the broker takes %" PRIu32, size,
                   topic, mqtt->broker_max_packet_size);
        return false;
    }
    std::vector<mg_mqtt_prop> raw_props = to_raw(props);
    mg_mqtt_opts options{};
    options.topic = mg_str(path.c_str());
    options.message = mg_str_n(data.data(), data.size());
    options.qos = qos;
    options.props = raw_props.data();
    options.num_props = raw_props.size();
    mg_mqtt_pub(mqtt->conn, &options);
    if (qos == MqttQosExactlyOnce) ++mqtt->open_exchanges;
    return true;
}

void mqtt_deliver(Mqtt* mqtt, mg_mqtt_message* raw) {
    const std::string_view name =
        topic_name(raw->topic, "*/*/down/v1/#", 3, "Malformed topic path");
    const MqttMessage message{mqtt, raw};
    for (const MqttSubscription& subscription : mqtt->subscriptions) {
        if (subscription.topic == name) subscription.callback(&message);
    }
    VESK_LOG_T(kMqttTag, "Message, QoS %u, on %.*s", raw->qos, static_cast<int>(raw->topic.len),
               raw->topic.buf);
}

std::string_view mqtt_message_get_data(const MqttMessage* message) {
    vesk_check(message);
    std::string_view data{message->raw->data.buf, message->raw->data.len};
    // When at most one byte follows an empty property list, Mongoose takes the list's length for
    // payload, and an empty message would not look empty.
    if (message->raw->props_start == 0 && !data.empty()) data.remove_prefix(1);
    return data;
}

bool mqtt_message_get_string_property(const MqttMessage* message, MqttPropertyType type,
                                      std::string* value) {
    const auto property = find_property(message, type, MqttPropertyValueTypeString);
    if (!property || property->val.len == 0) return false;
    if (type == MqttPropertyTypeResponseTopic) {
        *value = topic_name(property->val, "sessions/*/up/v1/#", 2, "Malformed response topic");
    } else {
        value->assign(property->val.buf, property->val.len);
    }
    return true;
}

bool mqtt_message_get_integer_property(const MqttMessage* message, MqttPropertyType type,
                                       uint32_t* value) {
    const auto property = find_property(message, type, MqttPropertyValueTypeInteger);
    if (property) *value = property->iv;
    return property.has_value();
}

bool mqtt_message_is_retained(const MqttMessage* message) {
    vesk_check(message);
    return message->raw->dgram.len > 0 && (message->raw->dgram.buf[0] & 0x01);
}

bool mqtt_topic_name_is_valid(std::string_view name) {
    if (name.size() > UINT16_MAX) return false;
    while (!name.empty()) {
        const std::optional<char32_t> code = utf8_take(name);
        if (!code || *code == '#' || *code == '+' || !is_printable(*code)) return false;
    }
    return true;
}
