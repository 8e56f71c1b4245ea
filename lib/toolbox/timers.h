#pragma once
/// Time-outs for polling loops. They are plain values and stay correct when their counter wraps.

#include <cstdint>

/// Counts kernel ticks, so it needs the scheduler.
struct CoarseTimer {
    uint32_t start = 0;
    uint32_t timeout = 0;
};

CoarseTimer coarse_timer_create(uint32_t timeout_ms);
/// Milliseconds since the timer was created.
uint32_t coarse_timer_get_elapsed(CoarseTimer timer);
bool coarse_timer_is_expired(CoarseTimer timer);

/// Counts processor cycles, so it also works in interrupts and before the scheduler starts.
struct PreciseTimer {
    uint32_t start = 0;
    uint32_t timeout = 0;
};

/// A time-out beyond the range of the cycle counter (26.8 s) is a fatal check.
PreciseTimer precise_timer_create(uint32_t timeout_us);
bool precise_timer_is_expired(PreciseTimer timer);

/// Spins until `condition()` holds or the timer expires. True only when it held in time.
template <typename Condition>
bool precise_timer_wait_for(PreciseTimer timer, Condition condition) {
    for (;;) {
        const bool holds = condition();
        if (precise_timer_is_expired(timer)) return false;
        if (holds) return true;
    }
}
