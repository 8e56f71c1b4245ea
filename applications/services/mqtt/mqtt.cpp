#include "applications/services/mqtt/mqtt_i.h"

#include "applications/services/wifi/wifi.h"
#include "lib/network/mongoose_dns.h"
#include "lib/toolbox/hex.h"
#include "vesk_hal/version.h"

namespace {

std::unique_ptr<Mqtt> mqtt_alloc() {
    auto mqtt = std::make_unique<Mqtt>();
    mqtt->device_serial =
        hex_bytes_to_string({vesk_hal_version_uid(), vesk_hal_version_uid_size()});
    mqtt->settings = mqtt_settings_load();
    mqtt_load_saved_state(mqtt.get());
    mqtt_account_init(mqtt.get());
    return mqtt;
}

void reconnect_now(Mqtt* mqtt) {
    if (mqtt->conn) {
        mqtt_connection_close(mqtt, true);
    } else if (mqtt->is_wifi_up) {
        mqtt->reconnect_timer.start_once(0);
    }
}

/// An open connection is left to fail by itself: it may well outlive a short drop-out.
void handle_wifi_change(Mqtt* mqtt, Wifi* wifi) {
    // Reading the state waits until all its subscribers have run, the DNS server's among them.
    mqtt->is_wifi_up = vesk::value_of<WifiInfo>(wifi_get_state(wifi)).state == WifiStateConnected;
    mqtt->reconnect_timer.stop();
    if (!mqtt->is_wifi_up) return;
    mongoose_dns_init(mqtt->loop.manager.get());
    // The old server's connection fails every open lookup as it closes, so let it go first.
    mqtt->loop.manager.poll(0);
    if (!mqtt->conn) reconnect_now(mqtt);
}

vesk::Subscription follow_wifi(Mqtt* mqtt, Wifi* wifi) {
    return vesk::observe<WifiInfo>(
        wifi_get_state(wifi), [mqtt, wifi, was_up = false](const WifiInfo& info) mutable {
            const bool is_up = info.state == WifiStateConnected;
            if (is_up == std::exchange(was_up, is_up)) return;
            mqtt->loop.calls.post([mqtt, wifi] { handle_wifi_change(mqtt, wifi); });
        });
}

template <class Work>
auto call(Mqtt* mqtt, Work&& work) {
    vesk_check(mqtt);
    return mqtt->loop.calls.call(work);
}

} // namespace

int32_t mqtt_srv(void*) {
    const auto mqtt = mqtt_alloc();
    // First, because Wi-Fi waits for the device name, and that for this record.
    vesk_record_create("mqtt", mqtt.get());
    const vesk::Record<Wifi> wifi{"wifi"};
    const vesk::Subscription wifi_changes = follow_wifi(mqtt.get(), wifi.get());
    mqtt->loop.run();
    return 0;
}

VeskPubSub* mqtt_get_pubsub(Mqtt* mqtt) {
    vesk_check(mqtt);
    return mqtt->event_pubsub.handle();
}

MqttStatus mqtt_get_status(Mqtt* mqtt) {
    return call(mqtt, [&] { return mqtt->status; });
}

bool mqtt_request_link_pin(Mqtt* mqtt) {
    return call(mqtt, [&] {
        return mqtt->status == MqttStatusConnectedNotLinked &&
               mqtt_publish_internal(mqtt, MqttScopeDevice, MqttQosExactlyOnce, "link/request",
                                     "{}");
    });
}

void mqtt_unlink(Mqtt* mqtt) {
    call(mqtt, [&] {
        VESK_LOG_I(kMqttTag, "Received unlink message from user");
        if (mqtt->status == MqttStatusConnectedLinked &&
            !mqtt_publish_internal(mqtt, MqttScopeSession, MqttQosExactlyOnce, "unlink", "{}")) {
            VESK_LOG_W(kMqttTag, "Failed to send unlink message to cloud");
        }
        mqtt_account_unlink(mqtt);
    });
}

void mqtt_get_session_info(Mqtt* mqtt, MqttSessionInfo* info) {
    vesk_check(info);
    call(mqtt, [&] {
        const MqttSavedState& state = mqtt->saved_state;
        *info = {state.session_id, state.email, state.user_id, state.is_valid()};
    });
}

void mqtt_get_config(Mqtt* mqtt, MqttConfig* config) {
    vesk_check(config);
    call(mqtt, [&] { *config = mqtt->settings.config; });
}

bool mqtt_set_config(Mqtt* mqtt, const MqttConfig* config) {
    return call(mqtt, [&] {
        if (!mqtt_config_is_valid(config) || !mqtt_settings_save({*config})) return false;
        mqtt->settings.config = *config;
        reconnect_now(mqtt);
        return true;
    });
}

bool mqtt_publish(Mqtt* mqtt, MqttQos qos, const char* topic, std::string_view data) {
    return mqtt_publish_ex(mqtt, qos, topic, data, {});
}

bool mqtt_publish_ex(Mqtt* mqtt, MqttQos qos, const char* topic, std::string_view data,
                     std::span<const MqttProperty> props) {
    vesk_check(topic && qos < MqttQosMax);
    return call(mqtt, [&] {
        return mqtt_publish_internal(mqtt, MqttScopeSession, qos, topic, data, props);
    });
}

MqttSubscription* mqtt_subscribe(Mqtt* mqtt, MqttQos qos, const char* topic,
                                 MqttSubscriptionCallback callback) {
    vesk_check(topic && callback && qos < MqttQosMax);
    return call(mqtt, [&] {
        return mqtt_subscribe_internal(mqtt, MqttScopeSession, qos, topic, std::move(callback));
    });
}

void mqtt_unsubscribe(Mqtt* mqtt, MqttSubscription* subscription) {
    vesk_check(subscription);
    call(mqtt, [&] {
        mqtt->subscriptions.remove_if(
            [&](const MqttSubscription& other) { return &other == subscription; });
        mqtt_connection_close(mqtt, true);
    });
}
