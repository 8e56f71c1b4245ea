/// The link's life cycle and its transmitter.
#include "applications/services/intercom/intercom_i.h"
#include "vesk_hal/power.h"
#include "vesk_hal/serial_control.h"

namespace {

constexpr char TAG[] = "Intercom";

constexpr uint32_t kBaudRate = 11'250'000;
/// A frame takes under 1 ms, unless the other side holds CTS.
constexpr uint32_t kTxTimeoutMs = 1000;

enum Event : uint32_t {
    EventStatusChanged = 1U << 0,
    EventTxComplete = 1U << 1,
    EventFrameReady = 1U << 2,
};

void intercom_startup_sequence(Intercom* intercom) {
    vesk_hal_power_reset_917(false);
    const bool is_in_sync = intercom_sync_serial(intercom->serial);
    intercom_set_status(intercom, is_in_sync ? IntercomStatusOk : IntercomStatusErrorSync);
}

void intercom_serial_tx_callback(VeskHalSerialHandle*, VeskHalSerialTxEvent event, void* context) {
    if (event & VeskHalSerialTxEventComplete) {
        static_cast<Intercom*>(context)->event_loop.raise(EventTxComplete);
    }
}

void intercom_begin_operation(Intercom* intercom) {
    vesk_hal_serial_set_tx_callback(intercom->serial, intercom_serial_tx_callback, intercom);
    vesk_hal_serial_dma_init(intercom->serial);
    vesk_thread_start(
        vesk_thread_alloc_service("IntercomRxSrv", 2048, intercom_rx_thread, intercom));
    vesk_thread_start(vesk_thread_alloc_service("IntercomHeartbeatSrv", 768,
                                                intercom_heartbeat_thread, intercom));
    vesk_check(intercom->tx_semaphore.release());
}

void intercom_unrecoverable_error(const char* reason) {
    VESK_LOG_E(TAG, "%s", reason);
    VESK_LOG_E(TAG, "Unrecoverable error encountered. Suspending service...");
    vesk_thread_suspend(vesk_thread_get_current_id());
}

void intercom_enter_status(Intercom* intercom) {
    switch (intercom->state.get()) {
    case IntercomStatusUnknown: return intercom_startup_sequence(intercom);
    case IntercomStatusOk: return intercom_begin_operation(intercom);
    case IntercomStatusErrorSync:
        return intercom_unrecoverable_error("Failed to sync with the other side");
    case IntercomStatusErrorFraming: return intercom_unrecoverable_error("Corrupt frame received");
    case IntercomStatusErrorTimeout:
        return intercom_unrecoverable_error("Other side is not responding");
    }
    vesk_crash("Invalid IntercomStatus value");
}

void intercom_custom_event_callback(Intercom* intercom, uint32_t events) {
    if (events & EventStatusChanged) intercom_enter_status(intercom);
    if (events & EventTxComplete) {
        intercom->tx_timer.stop();
        intercom->tx_semaphore.release();
    }
    if (events & EventFrameReady) {
        intercom->tx_timer.start(kTxTimeoutMs);
        vesk_hal_serial_dma_tx(intercom->serial, intercom->tx_frame.data(),
                               intercom->tx_frame.size());
    }
}

} // namespace

Intercom::Intercom()
    : tx_timer{event_loop, VeskEventLoopTimerTypeOnce,
               [this] { intercom_set_status(this, IntercomStatusErrorTimeout); }},
      serial{vesk_hal_serial_control_acquire(VeskHalSerialIdUsart1)} {
    vesk_hal_serial_init(serial, kBaudRate);
    vesk_hal_serial_set_hw_flow_control(serial, VeskHalSerialHwFlowControlRtsCts);
    for (uint8_t id = 0; id < channels.size(); ++id) {
        channels[id].owner = this;
        channels[id].id = static_cast<IntercomChannelId>(id);
    }
    event_loop.on_custom_event(
        [this](uint32_t events) { intercom_custom_event_callback(this, events); });
    event_loop.raise(EventStatusChanged);
}

void intercom_set_status(Intercom* intercom, IntercomStatus status) {
    intercom->has_failed = intercom_status_is_error(status);
    // Wakes the senders that wait for the transmitter, which will never be free again, so that
    // each learns of the failure and passes the slot on to the next.
    if (intercom->has_failed) intercom->tx_semaphore.release();
    intercom->state.set(status);
    intercom->event_loop.raise(EventStatusChanged);
}

size_t intercom_tx_internal(Intercom* intercom, IntercomChannelId channel_id, ByteView data,
                            VeskWait timeout) {
    if (!intercom->tx_semaphore.acquire(timeout)) return 0;
    // On a failed link nobody would send the frame.
    if (intercom->has_failed) {
        intercom->tx_semaphore.release();
        return 0;
    }
    const size_t taken = intercom_build_frame(intercom->tx_frame, channel_id, data);
    intercom->event_loop.raise(EventFrameReady);
    return taken;
}

VeskState* intercom_get_state(const Intercom* intercom) {
    vesk_check(intercom);
    return intercom->state.handle();
}

int32_t intercom_srv(void*) {
    const auto intercom = std::make_unique<Intercom>();
    vesk_record_create("intercom", intercom.get());
    intercom->event_loop.run();
    vesk_crash();
}
