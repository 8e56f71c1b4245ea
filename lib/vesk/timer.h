/// Kernel software timers. Their callbacks run on "TimersSrv", at priority 2, so they wait for
/// every busy thread. A thread that has an event loop uses that loop's timers instead.
#pragma once

#include <functional>

#include "lib/vesk/base.h"

enum VeskTimerType : uint8_t { VeskTimerTypeOnce, VeskTimerTypePeriodic };

using VeskTimerCallback = void (*)(void* context);

struct VeskTimer;

VeskTimer* vesk_timer_alloc(VeskTimerCallback callback, VeskTimerType type, void* context);

/// Returns once no callback can run any more. Not from a timer callback.
void vesk_timer_free(VeskTimer* timer);

VeskStatus vesk_timer_start(VeskTimer* timer, uint32_t ticks);
VeskStatus vesk_timer_stop(VeskTimer* timer);

/// Returns once every earlier start and stop has been carried out.
void vesk_timer_flush();

namespace vesk {

class Timer : Pinned {
public:
    Timer(VeskTimerType type, std::function<void()> action)
        : action_{std::move(action)}, timer_{vesk_timer_alloc(expire, type, this)} {}

    void start(uint32_t ticks) { vesk_timer_start(timer_.get(), ticks); }
    void stop() { vesk_timer_stop(timer_.get()); }

private:
    static void expire(void* self) { static_cast<Timer*>(self)->action_(); }

    std::function<void()> action_;
    Owned<VeskTimer, vesk_timer_free> timer_;
};

} // namespace vesk
