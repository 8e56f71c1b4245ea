#include "applications/services/ble/ble_streaming.h"

#include <algorithm>
#include <cinttypes>

namespace {

constexpr char TAG[] = "BleStream";

constexpr size_t kPayloadSize = sizeof(BleStreamingData) - 3 * sizeof(uint16_t);
constexpr uint32_t kTransmitTimeoutMs = 250;
constexpr uint32_t kFrameIntervalMs = 1000;
constexpr uint32_t kLockTimeoutMs = 100;
constexpr uint32_t kPublisherPollMs = 50;

enum Event : uint32_t {
    EventFrame = 1U << 0,
    EventSlowDown = 1U << 1,
    EventExit = 1U << 2,
};

} // namespace

bool ble_streaming_send_message(ByteView message, const std::function<bool(ByteView)>& send) {
    const auto count = static_cast<uint16_t>((message.size() + kPayloadSize - 1) / kPayloadSize);
    ByteReader reader{message};
    uint16_t num = 0;
    for (; num < count; ++num) {
        const auto size = static_cast<uint16_t>(std::min(reader.remaining(), kPayloadSize));
        BleStreamingData packet{};
        ByteWriter{packet}.u16(num).u16(count).u16(size).bytes(reader.bytes(size));
        if (!send(packet)) break;
    }
    return num > 0;
}

void BleStreamingPace::on_sent() {
    if (++packet_cnt_ < kMessagesToSpeedUp) return;
    packet_cnt_ = 0;
    period_ms_ = std::max(period_ms_ - kStepMs, kMinPeriodMs);
}

void BleStreamingPace::slow_down() {
    packet_cnt_ = 0;
    period_ms_ = std::min(period_ms_ + kStepMs, kMaxPeriodMs);
}

BleStreaming::BleStreaming(Ble* ble) : sender_{ble, BleUartChannelHM10, kTransmitTimeoutMs} {
    thread_.start();
}

BleStreaming::~BleStreaming() {
    sender_.cancel();
    events_.set(EventExit);
    thread_.join();
    VESK_LOG_D(TAG, "Stream stopped");
}

void BleStreaming::run() {
    // A central may come and go before the publisher has started, which in turn needs BLE.
    while (!(events_.get() & EventExit)) {
        const vesk::Record<StatePublisher> publisher{"state_publisher", kPublisherPollMs};
        if (publisher) return stream(publisher.get());
    }
}

void BleStreaming::stream(StatePublisher* publisher) {
    const StatePublisherTransportHandle transport = state_publisher_add_transport(
        publisher, StatePublisherTransportClassBLE, kFrameIntervalMs, {pace_.period_ms(), 1},
        [this](const SharedByteArray& message) { on_publish(message); });
    VESK_LOG_D(TAG, "Stream start");

    for (;;) {
        const uint32_t events = events_.wait(EventFrame | EventSlowDown | EventExit);
        if (events & EventExit) break;
        const uint32_t old_period_ms = pace_.period_ms();
        if (events & EventFrame) send_pending();
        if (events & EventSlowDown) pace_.slow_down();
        if (pace_.period_ms() == old_period_ms) continue;
        state_publisher_set_rate_limit(publisher, transport, {pace_.period_ms(), 1});
        VESK_LOG_D(TAG, "New frame period: %" PRIu32, pace_.period_ms());
    }
    state_publisher_del_transport(publisher, transport);
}

void BleStreaming::on_publish(const SharedByteArray& message) {
    const vesk::TryLock lock{lock_, kLockTimeoutMs};
    if (lock) pending_ = message;
    events_.set(lock ? EventFrame : EventSlowDown);
}

void BleStreaming::send_pending() {
    const vesk::Lock lock{lock_};
    const SharedByteArray message = std::move(pending_);
    if (!message) return;
    if (ble_streaming_send_message(*message,
                                   [&](ByteView packet) { return sender_.send(packet); })) {
        pace_.on_sent();
    } else {
        pace_.slow_down();
    }
}
