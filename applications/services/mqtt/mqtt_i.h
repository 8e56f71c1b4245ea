/// The inside of the service. Everything here belongs to its thread.
#pragma once

#include "applications/services/mqtt/mqtt.h"
#include "applications/services/mqtt/mqtt_settings.h"
#include "lib/network/mongoose_loop.h"
#include "lib/network/mongoose_timer.h"

#include <list>
#include <vector>

inline constexpr char kMqttTag[] = "Mqtt";
inline constexpr uint32_t kMqttFirstReconnectDelayMs = 2000;
/// The largest packet that the device takes, as it tells the broker: one must fit the receive
/// buffer whole.
inline constexpr uint32_t kMqttMaxPacketSize = MG_MAX_RECV_SIZE;

/// Device topics are open to any device, session topics only to one that is linked.
enum MqttScope : uint8_t { MqttScopeDevice, MqttScopeSession };

struct MqttSubscription {
    std::string topic;
    MqttScope scope;
    MqttQos qos;
    MqttSubscriptionCallback callback;
};

struct MqttMessage {
    Mqtt* mqtt;
    mg_mqtt_message* raw;
};

/// A message of QoS 2 from the broker, from its PUBLISH to the PUBCOMP that ends the exchange.
struct MqttReceipt {
    uint16_t packet_id;
    uint32_t holds = 0;
    bool is_released = false; ///< The broker has sent its PUBREL.
};

void mqtt_connection_open(Mqtt* mqtt);
/// Ends the connection once what was published has reached the broker. Nothing without one.
void mqtt_connection_close(Mqtt* mqtt, bool reconnect_now);
/// Ends it without sending another byte.
void mqtt_connection_abort(Mqtt* mqtt);
void mqtt_connection_ping(Mqtt* mqtt);
/// Resets the back-off, once a session has lasted.
void mqtt_connection_hold(Mqtt* mqtt);

struct Mqtt {
    MongooseLoop loop;
    mg_connection* conn = nullptr;
    MongooseTimer reconnect_timer{loop.manager.get(), [this] { mqtt_connection_open(this); }};
    MongooseTimer ping_timer{loop.manager.get(), [this] { mqtt_connection_ping(this); }};
    MongooseTimer close_timer{loop.manager.get(), [this] { mqtt_connection_abort(this); }};
    MongooseTimer held_timer{loop.manager.get(), [this] { mqtt_connection_hold(this); }};
    vesk::PubSub<MqttEvent> event_pubsub;
    std::string device_serial;
    std::list<MqttSubscription> subscriptions;
    uint32_t reconnect_delay_ms = kMqttFirstReconnectDelayMs;
    /// Publications of QoS 2 on this connection that the broker has yet to complete.
    uint32_t open_exchanges = 0;
    /// Messages of QoS 2 on this connection that the device has yet to complete.
    std::vector<MqttReceipt> receipts;
    /// What the broker takes, from its CONNACK.
    uint32_t broker_max_packet_size = UINT32_MAX;
    uint16_t keep_alive_s = 0;
    bool is_ping_unanswered = false;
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

// Messages of QoS 2 from the broker

/// Delivers a message unless it repeats one whose exchange is still open.
void mqtt_receive(Mqtt* mqtt, mg_mqtt_message* raw);
/// The broker's PUBREL. Completes the exchange once no subscriber holds its message.
void mqtt_receive_pubrel(Mqtt* mqtt, uint16_t packet_id);
/// The end of a hold, ditto.
void mqtt_receive_release(Mqtt* mqtt, uint16_t packet_id);

// The account

void mqtt_account_init(Mqtt* mqtt);
void mqtt_account_unlink(Mqtt* mqtt);
void mqtt_load_saved_state(Mqtt* mqtt);
/// Forgets the account and takes a new client id.
void mqtt_reset_saved_state(Mqtt* mqtt);
