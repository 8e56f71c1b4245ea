/// Ticks, delays and critical sections.
#pragma once

#include "lib/vesk/base.h"

/// True in an interrupt, and with interrupts disabled once the scheduler runs.
bool vesk_kernel_is_irq_or_masked();
bool vesk_kernel_is_running();

constexpr uint32_t vesk_kernel_get_tick_frequency() {
    return 1000;
}

constexpr uint32_t vesk_ms_to_ticks(uint32_t milliseconds) {
    return milliseconds;
}

/// Any context. Wraps after 49 days, so compare only differences.
uint32_t vesk_get_tick();

/// Threads only. 0 yields.
void vesk_delay_tick(uint32_t ticks);

/// Waits at least `milliseconds`: asleep where that is possible, spinning otherwise.
void vesk_delay_ms(uint32_t milliseconds);

/// Spins on the cycle counter.
void vesk_delay_us(uint32_t microseconds);

struct __VeskCriticalInfo {
    uint32_t isrm;
    bool from_isr;
    bool kernel_running;
};

__VeskCriticalInfo __vesk_critical_enter();
void __vesk_critical_exit(__VeskCriticalInfo info);

namespace vesk {

/// Holds back interrupts and thread switches for a scope. Any context; nests; must not block.
class [[nodiscard]] CriticalSection : Pinned {
public:
    CriticalSection() : info_{__vesk_critical_enter()} {}
    ~CriticalSection() { __vesk_critical_exit(info_); }

private:
    __VeskCriticalInfo info_;
};

/// One time-out spread over several waits.
class Deadline {
public:
    explicit Deadline(VeskWait timeout) : start_{vesk_get_tick()}, timeout_{timeout} {}

    VeskWait remaining() const {
        if (timeout_ == VeskWaitForever) return VeskWaitForever;
        const uint32_t elapsed = vesk_get_tick() - start_;
        return elapsed < timeout_ ? timeout_ - elapsed : 0;
    }

    bool expired() const { return remaining() == 0; }

private:
    uint32_t start_;
    VeskWait timeout_;
};

} // namespace vesk
