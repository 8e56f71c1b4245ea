/// The inside of the service. Everything here belongs to its thread.
#pragma once

#include "applications/services/mqtt/mqtt.h"
#include "applications/services/mqtt/mqtt_settings.h"
#include "lib/network/mongoose_loop.h"
#include "lib/network/mongoose_timer.h"

#include <list>

inline constexpr char kMqttTag[] = "Mqtt";
inline constexpr uint32_t kMqttFirstReconnectDelayMs = 2000;

/// Device topics are open to any device, session topics only to one that is linked.
enum MqttScope : uint8_t { MqttScopeDevice, MqttScopeSession };

struct MqttSubscription {
    std::string topic;
    MqttScope scope;
    MqttQos qos;
    MqttSubscriptionCallback callback;
};

struct MqttMessage {
    mg_mqtt_message* raw;
};

void mqtt_connection_open(Mqtt* mqtt);
/// Ends the connection once what was published has reached the broker. Nothing without one.
void mqtt_connection_close(Mqtt* mqtt, bool reconnect_now);
/// Ends it without sending another byte.
void mqtt_connection_abort(Mqtt* mqtt);
void mqtt_connection_ping(Mqtt* mqtt);

struct Mqtt {
    MongooseLoop loop;
    mg_connection* conn = nullptr;
    MongooseTimer reconnect_timer{loop.manager.get(), [this] { mqtt_connection_open(this); }};
    MongooseTimer ping_timer{loop.manager.get(), [this] { mqtt_connection_ping(this); }};
    MongooseTimer close_timer{loop.manager.get(), [this] { mqtt_connection_abort(this); }};
    vesk::PubSub<MqttEvent> event_pubsub;
    std::string device_serial;
    std::list<MqttSubscription> subscriptions;
    uint32_t reconnect_delay_ms = kMqttFirstReconnectDelayMs;
    /// Publications of QoS 2 on this connection that the broker has yet to complete.
    uint32_t open_exchanges = 0;
    MqttSettings settings;
    MqttSavedState saved_state;
    MqttStatus status = MqttStatusNotConnected;
    bool is_wifi_up = false;
    bool is_close_requested = false;
    bool should_reconnect_now = false;
};

// Topics

/// `direction` is "up" or "down".
std::string mqtt_make_topic_path(const Mqtt* mqtt, MqttScope scope, const char* direction,
                                 const char* topic);
MqttSubscription* mqtt_subscribe_internal(Mqtt* mqtt, MqttScope scope, MqttQos qos,
                                          const char* topic, MqttSubscriptionCallback callback);
/// Asks the broker for the topic, if the status allows its scope.
void mqtt_subscription_activate(Mqtt* mqtt, const MqttSubscription& subscription);
bool mqtt_publish_internal(Mqtt* mqtt, MqttScope scope, MqttQos qos, const char* topic,
                           std::string_view data, std::span<const MqttProperty> props = {});
/// Hands a message to every subscription of its topic name.
void mqtt_deliver(Mqtt* mqtt, mg_mqtt_message* raw);

// The account

void mqtt_account_init(Mqtt* mqtt);
void mqtt_account_unlink(Mqtt* mqtt);
void mqtt_load_saved_state(Mqtt* mqtt);
/// Forgets the account and takes a new client id.
void mqtt_reset_saved_state(Mqtt* mqtt);
