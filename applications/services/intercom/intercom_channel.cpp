/// Channels, and the meta frames by which the two sides announce them.
#include "applications/services/intercom/intercom_i.h"

namespace {

constexpr char TAG[] = "IntercomMeta";

constexpr uint32_t kChannelReadyFlag = 1U << 0;
constexpr uint32_t kHeartbeatPeriodMs = 5000;

enum IntercomMetaFrameType : uint8_t {
    IntercomMetaFrameTypeChannelReady,
    IntercomMetaFrameTypeHeartbeat,
};

/// Type and channel.
using IntercomMetaFrame = std::array<uint8_t, 2>;

const char* intercom_channel_get_name(uint8_t id) {
    static constexpr const char* kNames[IntercomChannelIdMax] = {
        "Input",        "Wifi",      "WifiData", "StatusLights", "Cli",  "Ble",
        "CryptoBackup", "TlsCrypto", "Matter",   "SlInfo",       "Debug"};
    return kNames[id];
}

/// Waits until the link is in operation; false if it has failed instead.
bool intercom_meta_send_frame(Intercom* intercom, const IntercomMetaFrame& frame) {
    return intercom_tx_internal(intercom, IntercomChannelIdMax, frame, VeskWaitForever) != 0;
}

bool intercom_meta_process_frame(Intercom* intercom, ByteView data) {
    if (data.size() != sizeof(IntercomMetaFrame)) return false;
    const uint8_t type = data[0], channel_id = data[1];
    if (type == IntercomMetaFrameTypeHeartbeat) return true;
    if (type != IntercomMetaFrameTypeChannelReady || channel_id >= IntercomChannelIdMax) {
        return false;
    }

    intercom->channels[channel_id].flags.set(kChannelReadyFlag);
    VESK_LOG_D(TAG, "OTHER side ready: %s", intercom_channel_get_name(channel_id));
    return true;
}

void intercom_channel_call_callback(const IntercomChannel& channel, ByteView data) {
    if (channel.rx_callback) {
        channel.rx_callback(data.data(), data.size(), channel.rx_callback_context);
    } else {
        VESK_LOG_W("IntercomChannel",
                   "Receive callback is NOT set, but other side is sending data");
    }
}

} // namespace

bool intercom_dispatch_frame(Intercom* intercom, uint8_t channel_id, ByteView data) {
    if (channel_id < IntercomChannelIdMax) {
        intercom_channel_call_callback(intercom->channels[channel_id], data);
        return true;
    }
    return channel_id == IntercomChannelIdMax && intercom_meta_process_frame(intercom, data);
}

int32_t intercom_heartbeat_thread(void* intercom) {
    for (;;) {
        intercom_meta_send_frame(static_cast<Intercom*>(intercom),
                                 {IntercomMetaFrameTypeHeartbeat, 0});
        vesk_delay_ms(kHeartbeatPeriodMs);
    }
}

IntercomChannel* intercom_channel_open(Intercom* intercom, IntercomChannelId channel_id,
                                       IntercomRxCallback callback, void* context) {
    vesk_check(intercom && channel_id < IntercomChannelIdMax);
    IntercomChannel& channel = intercom->channels[channel_id];
    {
        const vesk::CriticalSection both_or_neither;
        channel.rx_callback = callback;
        channel.rx_callback_context = context;
    }
    if (intercom_meta_send_frame(intercom, {IntercomMetaFrameTypeChannelReady, channel_id})) {
        VESK_LOG_D(TAG, "THIS side ready: %s", intercom_channel_get_name(channel_id));
    }
    return &channel;
}

size_t intercom_tx(IntercomChannel* channel, const void* data, size_t data_size, uint32_t timeout) {
    vesk_check(channel && data && data_size > 0);
    const vesk::Deadline deadline{timeout};
    // The other side can no longer announce the channel.
    if (channel->owner->has_failed) return 0;
    if (!channel->flags.wait(kChannelReadyFlag, VeskFlagNoClear, timeout)) return 0;

    ByteView rest = byte_view(data, data_size);
    while (!rest.empty()) {
        const size_t taken =
            intercom_tx_internal(channel->owner, channel->id, rest, deadline.remaining());
        if (taken == 0) break;
        rest = rest.subspan(taken);
    }
    return data_size - rest.size();
}
