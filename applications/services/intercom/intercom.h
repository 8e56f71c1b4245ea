/// The framed serial link to the Wi-Fi/BLE co-processor (record "intercom").
///
/// Eleven channels share one line. Any error stops the link until the next restart.
#pragma once

#include "lib/vesk/vesk.h"

#include <cstddef>
#include <cstdint>

/// What one frame carries; `intercom_tx` splits anything longer.
inline constexpr size_t kIntercomFrameDataSize = 1019;

enum IntercomChannelId : uint8_t {
    IntercomChannelIdInput,
    IntercomChannelIdWifiControl,
    IntercomChannelIdWifiData,
    IntercomChannelIdStatusLights,
    IntercomChannelIdCli,
    IntercomChannelIdBle,
    IntercomChannelIdCryptoBackup,
    IntercomChannelIdTlsCrypto,
    IntercomChannelIdMatter,
    IntercomChannelIdSlInfo,
    IntercomChannelIdDebug,
    IntercomChannelIdMax, ///< On the wire: the link's own meta channel.
};

enum IntercomStatus : uint8_t {
    IntercomStatusOk,
    IntercomStatusUnknown, ///< Still starting.
    IntercomStatusErrorSync,
    IntercomStatusErrorFraming,
    IntercomStatusErrorTimeout,
};

constexpr bool intercom_status_is_error(IntercomStatus status) {
    return status != IntercomStatusOk && status != IntercomStatusUnknown;
}

struct Intercom;
struct IntercomChannel;

/// Runs on the link's receive thread and holds up every channel meanwhile, so keep it short.
/// `data` is unaligned and valid only during the call; `data_size` may be 0.
using IntercomRxCallback = void (*)(const void* data, size_t data_size, void* context);

int32_t intercom_srv(void* arg);

/// Sets the channel's callback (null for a send-only channel) and announces the channel. Blocks
/// until the link is in operation or has failed; on a failed link nothing can be sent through the
/// channel. The handle never expires.
IntercomChannel* intercom_channel_open(Intercom* intercom, IntercomChannelId channel_id,
                                       IntercomRxCallback callback, void* context);

/// Hands `data` to the link, frame by frame, once the other side has announced the channel. Returns
/// the bytes handed over: fewer than `data_size` when `timeout` (ms, for the whole call) ran out,
/// and none at once on a failed link.
/// Any thread; frames of concurrent calls interleave.
size_t intercom_tx(IntercomChannel* channel, const void* data, size_t data_size, uint32_t timeout);

/// State of one `IntercomStatus`.
VeskState* intercom_get_state(const Intercom* intercom);

/// The text that both sides exchange at start-up to prove that their firmware matches.
const char* intercom_get_version_string();
