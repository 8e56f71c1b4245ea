/// The link's insides. Three threads share them: "IntercomSrv" starts the link and each
/// transmission, "IntercomRxSrv" receives, "IntercomHeartbeatSrv" is a sender like any other.
#pragma once

#include <atomic>

#include "applications/services/intercom/intercom_frame.h"
#include "vesk_hal/serial.h"

struct IntercomChannel {
    Intercom* owner = nullptr;
    IntercomChannelId id = IntercomChannelIdMax;
    vesk::EventFlag flags; ///< Set for good once the other side has announced the channel.
    IntercomRxCallback rx_callback = nullptr;
    void* rx_callback_context = nullptr;
};

struct Intercom {
    Intercom();

    vesk::EventLoop event_loop;
    /// Guards `tx_frame` from its building until the DMA has read it. Taken until the link runs.
    vesk::Semaphore tx_semaphore{1, 0};
    vesk::LoopTimer tx_timer;
    VeskHalSerialHandle* serial;
    vesk::State<IntercomStatus> state{IntercomStatusUnknown};
    /// Follows `state`, for senders, who must not wait for its subscribers.
    std::atomic<bool> has_failed = false;
    std::array<IntercomChannel, IntercomChannelIdMax> channels;
    IntercomFrame tx_frame{};
    IntercomFrame rx_frame{};
};

void intercom_set_status(Intercom* intercom, IntercomStatus status);

/// Queues one frame and returns the bytes in it; 0 if the transmitter was not to be had in time.
size_t intercom_tx_internal(Intercom* intercom, IntercomChannelId channel_id, ByteView data,
                            VeskWait timeout);

/// Waits for the other side and compares versions with it, by polling, for 2 s at most.
bool intercom_sync_serial(VeskHalSerialHandle* serial);

int32_t intercom_rx_thread(void* intercom);
int32_t intercom_heartbeat_thread(void* intercom);

/// Hands a valid frame's data to its channel, or to the link itself. False if it breaks the rules.
bool intercom_dispatch_frame(Intercom* intercom, uint8_t channel_id, ByteView data);
