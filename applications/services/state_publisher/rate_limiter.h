/// Lets so many messages through in each window of time. Pure: the caller brings the clock.
#pragma once

#include <cstdint>
#include <functional>

/// A period of 0 lets everything through.
struct RateLimiterLimit {
    uint32_t period_ms = 0;
    uint32_t max_packet_count = 0;
};

struct RateLimiter {
    RateLimiterLimit limit;
    uint32_t last_tick_ms = 0; ///< When the window began.
    uint32_t sent_since_last_tick = 0;
    bool paused = false;
};

inline constexpr uint32_t kRateLimiterNoWait = UINT32_MAX;

/// Calls `send` if the limit allows; `send` says whether it had anything to send. Returns the
/// milliseconds until a refused message may go, or `kRateLimiterNoWait`. `now_ms` may wrap.
uint32_t rate_limiter_send_if_allowed(RateLimiter* limiter, uint32_t now_ms,
                                      const std::function<bool()>& send);
