/// The link to the cloud: one MQTT 5 connection, kept up while Wi-Fi is (record "mqtt").
///
/// Callers deal in topic names such as "state". On the wire a name becomes
/// "sessions/<session id>/up/v1/<name>", or ".../down/..." for a subscription, so nothing passes
/// unless the device is linked to an account.
///
/// The functions may be called from any thread and block until the service has answered. Events
/// and subscription callbacks run on the service's thread. They must never wait for a thread that
/// may itself be calling in here: raise a flag, or post with a time-out of 0.
#pragma once

#include "applications/services/mqtt/mqtt_config.h"
#include "lib/vesk/vesk.h"

#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

/// How many messages of QoS 2 the device lets the broker send before it has completed them. A
/// subscriber that holds its messages has room for as many.
inline constexpr uint16_t kMqttReceiveMaximum = 32;

enum MqttStatus : uint8_t {
    MqttStatusError,
    MqttStatusNotConnected,
    MqttStatusConnectedNotLinked,
    MqttStatusConnectedLinked,
};

enum MqttQos : uint8_t { MqttQosAtMostOnce, MqttQosAtLeastOnce, MqttQosExactlyOnce, MqttQosMax };

enum MqttEventType : uint8_t {
    MqttEventTypeStatusChanged,
    MqttEventTypeLinkPinReceived,
    MqttEventTypeLinkDone,
    MqttEventTypeUnlinked,
};

struct MqttEventStatusChanged {
    MqttStatus status = MqttStatusError;
};

struct MqttEventLinkPinReceived {
    const char* pin = ""; ///< Valid only during the publication.
    time_t expires_at = 0;
};

/// Only the member that `type` names has a meaning.
struct MqttEvent {
    MqttEventType type = MqttEventTypeStatusChanged;
    MqttEventStatusChanged status_changed{};
    MqttEventLinkPinReceived link_pin_received{};
};

enum MqttPropertyType : uint8_t {
    MqttPropertyTypeExpiryInterval,  ///< An integer, in seconds.
    MqttPropertyTypeResponseTopic,   ///< A string.
    MqttPropertyTypeCorrelationData, ///< A string of any bytes.
    MqttPropertyTypeMax,
};

struct MqttProperty {
    MqttPropertyType type = MqttPropertyTypeExpiryInterval;
    uint32_t integer = 0;
    std::string_view string{};
};

struct MqttSessionInfo {
    std::string session_id;
    std::string email;
    std::string user_id;
    bool is_valid = false; ///< Linked to an account, whether connected or not.
};

struct Mqtt;
struct MqttSubscription;
/// A received message, valid only during the callback.
struct MqttMessage;

using MqttSubscriptionCallback = std::function<void(const MqttMessage* message)>;

int32_t mqtt_srv(void* context);

/// Publishes `MqttEvent`. Does not block.
VeskPubSub* mqtt_get_pubsub(Mqtt* mqtt);

MqttStatus mqtt_get_status(Mqtt* mqtt);

/// Only while connected and not linked. The PIN arrives later, as an event.
bool mqtt_request_link_pin(Mqtt* mqtt);

/// Tells the cloud if it can, and forgets the account in any case.
void mqtt_unlink(Mqtt* mqtt);

void mqtt_get_session_info(Mqtt* mqtt, MqttSessionInfo* info);

void mqtt_get_config(Mqtt* mqtt, MqttConfig* config);

/// Saves `config` and reconnects with it. False, with nothing changed, if it is invalid or cannot
/// be saved.
bool mqtt_set_config(Mqtt* mqtt, const MqttConfig* config);

/// True when the message was handed to the connection. False unless connected and linked, and
/// while 51,200 bytes or more are waiting to be sent.
bool mqtt_publish(Mqtt* mqtt, MqttQos qos, const char* topic, std::string_view data);
bool mqtt_publish_ex(Mqtt* mqtt, MqttQos qos, const char* topic, std::string_view data,
                     std::span<const MqttProperty> props);

/// Lasts across reconnections. The service owns the subscription.
MqttSubscription* mqtt_subscribe(Mqtt* mqtt, MqttQos qos, const char* topic,
                                 MqttSubscriptionCallback callback);

/// Reconnects, so that the broker forgets the topic. Not from a subscription callback.
void mqtt_unsubscribe(Mqtt* mqtt, MqttSubscription* subscription);

/// The payload, which is not terminated.
std::string_view mqtt_message_get_data(const MqttMessage* message);

/// False when the property is absent or empty. A response topic is reduced to its name.
bool mqtt_message_get_string_property(const MqttMessage* message, MqttPropertyType type,
                                      std::string* value);
bool mqtt_message_get_integer_property(const MqttMessage* message, MqttPropertyType type,
                                       uint32_t* value);

/// Whether the broker kept it on its topic and sends it again to each new subscriber, rather
/// than passing it on as it was published.
bool mqtt_message_is_retained(const MqttMessage* message);

/// A message of QoS 2 that a subscriber is still working on. Until every hold on it has ended,
/// the broker counts it against the few that the device can take at once, and sends no more
/// beyond them. The destructor lets go, from any thread without waiting for the service; a
/// message of a lower QoS is not held.
class MqttMessageHold {
public:
    MqttMessageHold() = default;
    MqttMessageHold(MqttMessageHold&& other) noexcept { swap(other); }
    MqttMessageHold& operator=(MqttMessageHold other) noexcept {
        swap(other);
        return *this;
    }
    ~MqttMessageHold();

private:
    friend MqttMessageHold mqtt_message_hold(const MqttMessage* message);
    MqttMessageHold(Mqtt* mqtt, unsigned long connection_id, uint16_t packet_id)
        : mqtt_{mqtt}, connection_id_{connection_id}, packet_id_{packet_id} {}
    void swap(MqttMessageHold& other) noexcept {
        std::swap(mqtt_, other.mqtt_);
        std::swap(connection_id_, other.connection_id_);
        std::swap(packet_id_, other.packet_id_);
    }

    Mqtt* mqtt_ = nullptr;
    unsigned long connection_id_ = 0;
    uint16_t packet_id_ = 0;
};

/// Only in the subscription's callback.
MqttMessageHold mqtt_message_hold(const MqttMessage* message);

/// Whether the device may publish on `name`: neither wildcard, and UTF-8 without NUL, control
/// characters or non-characters, any of which a strict broker answers by hanging up.
bool mqtt_topic_name_is_valid(std::string_view name);
