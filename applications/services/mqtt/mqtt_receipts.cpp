/// Messages of QoS 2 from the broker: each is delivered once, and its exchange ends only when the
/// broker has released it and no subscriber holds it any longer.
#include "applications/services/mqtt/mqtt_i.h"

#include <algorithm>

namespace {

/// Not every broker keeps to the receive maximum; some send all that they have at once. Such a
/// broker is still served, and a subscriber without room answers the excess itself. This only
/// bounds the memory that a broker can claim by never releasing what it sends.
constexpr size_t kMaxOpenReceipts = 8 * kMqttReceiveMaximum;

enum MqttReasonCode : uint8_t {
    MqttReasonCodePacketIdNotFound = 0x92,
    MqttReasonCodeReceiveMaximumExceeded = 0x93,
};

MqttReceipt* find(Mqtt* mqtt, uint16_t packet_id) {
    const auto found = std::ranges::find(mqtt->receipts, packet_id, &MqttReceipt::packet_id);
    return found == mqtt->receipts.end() ? nullptr : &*found;
}

void send_pubcomp(Mqtt* mqtt, uint16_t packet_id, uint8_t reason = 0) {
    const uint16_t wire_id = mg_htons(packet_id);
    mg_mqtt_send_header(mqtt->conn, MQTT_CMD_PUBCOMP, 0, reason ? 3 : 2);
    mg_send(mqtt->conn, &wire_id, sizeof(wire_id));
    if (reason) mg_send(mqtt->conn, &reason, sizeof(reason));
}

void complete_if_done(Mqtt* mqtt, MqttReceipt* receipt) {
    if (!receipt->is_released || receipt->holds > 0) return;
    send_pubcomp(mqtt, receipt->packet_id);
    std::erase_if(mqtt->receipts, [&](const MqttReceipt& other) { return &other == receipt; });
}

/// A broker that sends more than the device asked for is told why it is left.
void refuse_excess(Mqtt* mqtt) {
    if (mqtt->conn->is_draining) return;
    VESK_LOG_E(kMqttTag, "Broker exceeded the receive maximum");
    const uint8_t reason = MqttReasonCodeReceiveMaximumExceeded;
    mg_mqtt_send_header(mqtt->conn, MQTT_CMD_DISCONNECT, 0, 1);
    mg_send(mqtt->conn, &reason, sizeof(reason));
    mqtt->conn->is_draining = 1;
}

} // namespace

void mqtt_receive(Mqtt* mqtt, mg_mqtt_message* raw) {
    if (raw->qos == MqttQosExactlyOnce) {
        // Mongoose has acknowledged it again, which is all that a repeat is owed.
        if (find(mqtt, raw->id)) {
            VESK_LOG_D(kMqttTag, "Repeat of message %u", raw->id);
            return;
        }
        if (mqtt->receipts.size() >= kMaxOpenReceipts) return refuse_excess(mqtt);
        mqtt->receipts.push_back({raw->id});
    }
    mqtt_deliver(mqtt, raw);
}

void mqtt_receive_pubrel(Mqtt* mqtt, uint16_t packet_id) {
    MqttReceipt* receipt = find(mqtt, packet_id);
    if (!receipt) return send_pubcomp(mqtt, packet_id, MqttReasonCodePacketIdNotFound);
    receipt->is_released = true;
    complete_if_done(mqtt, receipt);
}

void mqtt_receive_release(Mqtt* mqtt, uint16_t packet_id) {
    MqttReceipt* receipt = find(mqtt, packet_id);
    if (!receipt || receipt->holds == 0) return;
    --receipt->holds;
    complete_if_done(mqtt, receipt);
}

MqttMessageHold mqtt_message_hold(const MqttMessage* message) {
    vesk_check(message);
    if (message->raw->qos != MqttQosExactlyOnce) return {};
    MqttReceipt* receipt = find(message->mqtt, message->raw->id);
    vesk_check(receipt);
    ++receipt->holds;
    return {message->mqtt, message->mqtt->conn->id, receipt->packet_id};
}

MqttMessageHold::~MqttMessageHold() {
    if (!mqtt_) return;
    // A message of an earlier connection is forgotten with it.
    mqtt_->loop.post_to(connection_id_, [mqtt = mqtt_, packet_id = packet_id_](mg_connection&) {
        mqtt_receive_release(mqtt, packet_id);
    });
}
