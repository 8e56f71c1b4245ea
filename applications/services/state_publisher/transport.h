/// What waits for one receiver of the state stream. It locks nothing.
#pragma once

#include "applications/services/state_publisher/state_message.h"

#include <array>

/// One bit for each `StatePublisherTransportClass`.
using StreamFlag = uint8_t;
inline constexpr StreamFlag StreamFlagAll = (1 << StatePublisherTransportClassMax) - 1;

constexpr StreamFlag stream_flag_of(StatePublisherTransportClass transport_class) {
    return 1 << transport_class;
}

struct Transport {
    /// By the number of the member.
    using LatestUpdates =
        std::array<SharedStateUpdate, KLP_State_StateUpdate_timer_profiles_tag + 1>;

    /// An input event queues up; any other update replaces the one of its kind.
    void store(const SharedStateUpdate& update);

    /// Hands all that waits to `cb` as one message. False if there was nothing, not even a
    /// heartbeat.
    bool send_out(bool heartbeat);

    /// Hands over a snapshot, and drops the updates that it makes stale: those of its members that
    /// were in `before`, a copy of `state_updates` from before it was collected.
    void send_snapshot(std::span<const SharedStateUpdate> snapshot, const LatestUpdates& before);

    StreamFlag flags = 0;
    uint32_t frame_interval_ms = 0;
    RateLimiter limiter;
    StatePublisherPublishCb cb;
    std::vector<SharedStateUpdate> seq_updates{};
    LatestUpdates state_updates{};
    /// The limiter refused its last round.
    bool is_put_off = false;
};
