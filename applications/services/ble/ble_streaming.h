/// Streams the device's state to the central, through the HM10 UART.
#pragma once

#include "applications/services/ble/ble_uart.h"
#include "applications/services/state_publisher/state_publisher.h"

#include <array>

/// Packet number, packet count and payload size, 16 bits each; then the payload, zero-filled.
using BleStreamingData = std::array<uint8_t, kBleUartMaxSize>;

/// Cuts `message` into packets until `send` refuses one. True if it has taken the first.
bool ble_streaming_send_message(ByteView message, const std::function<bool(ByteView)>& send);

/// The time between two messages, which follows what the central manages to take. Pure.
class BleStreamingPace {
public:
    uint32_t period_ms() const { return period_ms_; }

    void on_sent();
    void slow_down();

private:
    static constexpr uint32_t kMinPeriodMs = 1000;
    static constexpr uint32_t kMaxPeriodMs = 5000;
    static constexpr uint32_t kStepMs = 500;
    static constexpr uint8_t kMessagesToSpeedUp = 10;

    uint32_t period_ms_ = kMinPeriodMs;
    uint8_t packet_cnt_ = 0; ///< Messages sent in a row.
};

/// Runs on its own thread for as long as it exists. Made and destroyed by the BLE thread.
class BleStreaming : vesk::Pinned {
public:
    explicit BleStreaming(Ble* ble);
    ~BleStreaming();

private:
    void run();
    void stream(StatePublisher* publisher);
    void on_publish(const SharedByteArray& message);
    void send_pending();

    BleUartSender sender_;
    BleStreamingPace pace_;
    vesk::EventFlag events_;
    vesk::Mutex lock_; ///< Guards `pending_`, and is held while that goes out.
    SharedByteArray pending_;
    vesk::Thread thread_{"BleStream", 1024, [this] { run(); }};
};
