/// The receive thread. There is one buffer: while a frame is being handled, RTS holds the peer.
#include "applications/services/intercom/intercom_i.h"

namespace {

enum ThreadFlag : uint32_t {
    ThreadFlagFrame = 1U << 0,
    ThreadFlagLinkDown = 1U << 1,
};

void intercom_serial_rx_callback(VeskHalSerialHandle*, VeskHalSerialRxEvent events, void* thread) {
    if (events & VeskHalSerialRxEventData) vesk_thread_flags_set(thread, ThreadFlagFrame);
}

/// False when the link has failed instead.
bool intercom_rx_wait_for_data(Intercom* intercom) {
    vesk_hal_serial_dma_rx_start(intercom->serial, intercom->rx_frame.data(),
                                 intercom->rx_frame.size());
    const uint32_t flags = vesk_thread_flags_wait(ThreadFlagFrame | ThreadFlagLinkDown,
                                                  VeskFlagWaitAny, VeskWaitForever);
    vesk_check(!(flags & VeskFlagError));
    return !(flags & ThreadFlagLinkDown);
}

bool intercom_rx_handle_frame(Intercom* intercom) {
    if (!intercom_frame_is_valid(intercom->rx_frame)) return false;
    const IntercomFrameFields frame = intercom_frame_parse(intercom->rx_frame);
    return intercom_dispatch_frame(intercom, frame.channel_id, frame.data.first(frame.data_size));
}

} // namespace

int32_t intercom_rx_thread(void* context) {
    auto* const intercom = static_cast<Intercom*>(context);
    const VeskThreadId self = vesk_thread_get_current_id();
    const auto link_watch =
        vesk::observe<IntercomStatus>(intercom->state.handle(), [self](IntercomStatus status) {
            if (status != IntercomStatusOk) vesk_thread_flags_set(self, ThreadFlagLinkDown);
        });
    vesk_hal_serial_set_rx_callback(intercom->serial, intercom_serial_rx_callback, self);

    while (intercom_rx_wait_for_data(intercom)) {
        if (!intercom_rx_handle_frame(intercom)) {
            intercom_set_status(intercom, IntercomStatusErrorFraming);
            intercom_dump_frame(intercom->rx_frame);
            break;
        }
    }
    vesk_thread_suspend(self);
    return 0;
}
