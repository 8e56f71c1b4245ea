#include "applications/services/state_publisher/rate_limiter.h"

uint32_t rate_limiter_send_if_allowed(RateLimiter* limiter, uint32_t now_ms,
                                      const std::function<bool()>& send) {
    if (limiter->paused) return kRateLimiterNoWait;

    const uint32_t elapsed_ms = now_ms - limiter->last_tick_ms;
    if (elapsed_ms >= limiter->limit.period_ms) {
        limiter->last_tick_ms = now_ms;
        limiter->sent_since_last_tick = 0;
    } else if (limiter->sent_since_last_tick >= limiter->limit.max_packet_count) {
        return limiter->limit.period_ms - elapsed_ms;
    }
    if (send()) ++limiter->sent_since_last_tick;
    return kRateLimiterNoWait;
}
