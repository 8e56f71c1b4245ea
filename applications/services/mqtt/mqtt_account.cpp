/// Linking: the device asks for a PIN, the owner enters it, and the cloud sends the credentials.
#include "applications/services/mqtt/mqtt_i.h"

#include "vesk_hal/random.h"

#include <cinttypes>

namespace {

void save_state(const Mqtt* mqtt) {
    if (!mqtt_saved_state_save(mqtt->saved_state)) VESK_LOG_E(kMqttTag, "Failed to save the link");
}

void handle_pin(Mqtt* mqtt, const MqttMessage* message) {
    const Json body = Json::parse(mqtt_message_get_data(message));
    const auto code = body.exact("code").as_string();
    if (!code) return;
    VESK_LOG_I(kMqttTag, "Link PIN received");
    const time_t expires_at = body.exact("expires_at").as_int64().value_or(0);
    mqtt->event_pubsub.publish(
        {.type = MqttEventTypeLinkPinReceived, .link_pin_received = {code->data(), expires_at}});
}

void handle_token(Mqtt* mqtt, const MqttMessage* message) {
    const Json body = Json::parse(mqtt_message_get_data(message));
    const auto field = [&](const char* key, size_t max_length) {
        return std::string{body.exact(key).as_string().value_or("").substr(0, max_length)};
    };
    MqttSavedState linked{.client_id = mqtt->saved_state.client_id,
                          .session_id = field("session_id", kMqttFieldMaxLength),
                          .user_id = field("user_id", kMqttFieldMaxLength),
                          .email = field("email", kMqttFieldMaxLength),
                          .token = field("token", kMqttTokenMaxLength)};
    if (!linked.is_valid()) return;

    VESK_LOG_I(kMqttTag, "Link done!");
    mqtt->saved_state = std::move(linked);
    save_state(mqtt);
    mqtt->event_pubsub.publish({.type = MqttEventTypeLinkDone});
    // The token is the password of the next connection.
    mqtt_connection_close(mqtt, true);
}

void handle_gone(Mqtt* mqtt, const MqttMessage*) {
    VESK_LOG_I(kMqttTag, "Received unlink message from cloud");
    mqtt_account_unlink(mqtt);
}

} // namespace

void mqtt_account_init(Mqtt* mqtt) {
    mqtt_subscribe_internal(mqtt, MqttScopeDevice, MqttQosExactlyOnce, "link/otp",
                            std::bind_front(handle_pin, mqtt));
    mqtt_subscribe_internal(mqtt, MqttScopeDevice, MqttQosExactlyOnce, "link/token",
                            std::bind_front(handle_token, mqtt));
    mqtt_subscribe_internal(mqtt, MqttScopeSession, MqttQosAtLeastOnce, "gone",
                            std::bind_front(handle_gone, mqtt));
}

void mqtt_account_unlink(Mqtt* mqtt) {
    mqtt_connection_close(mqtt, true);
    mqtt_reset_saved_state(mqtt);
    mqtt->event_pubsub.publish({.type = MqttEventTypeUnlinked});
}

void mqtt_load_saved_state(Mqtt* mqtt) {
    mqtt->saved_state = mqtt_saved_state_load();
    if (mqtt->saved_state.is_valid()) return;
    VESK_LOG_W(kMqttTag, "Saved state invalid, resetting");
    mqtt_reset_saved_state(mqtt);
}

void mqtt_reset_saved_state(Mqtt* mqtt) {
    const uint32_t first = vesk_hal_random_get();
    const uint32_t second = vesk_hal_random_get();
    mqtt->saved_state = {};
    mqtt->saved_state.client_id = vesk::format("kelmostrip-%08" PRIx32 "%08" PRIx32, first, second);
    save_state(mqtt);
}
