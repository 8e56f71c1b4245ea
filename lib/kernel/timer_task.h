/// The task "TimersSrv": it runs software timers and the calls that others defer to it.
#pragma once

#include "lib/kernel/kernel.h"

namespace kernel {

struct DeferredCall {
    void (*function)(void* object, uint32_t value);
    void* object;
    uint32_t value;
};

/// Queues a call behind all earlier ones. False if the queue stayed full for `timeout`, which
/// must be 0 in an interrupt.
bool defer(const DeferredCall& call, Tick timeout);

/// Starts and stops are deferred calls, so only the timer task touches a timer's schedule.
class SoftwareTimer {
public:
    SoftwareTimer(void (*callback)(void*), void* context, bool periodic)
        : callback_{callback}, context_{context}, periodic_{periodic} {}

    bool start(Tick period);
    bool stop();

private:
    friend void run_timer_task(void*);

    void schedule(Tick from);
    Tick time_left(Tick now) const;

    void (*callback_)(void*);
    void* context_;
    bool periodic_;
    Tick period_ = 0;
    Tick started_at_ = 0;
    ListNode<SoftwareTimer> node_{this};
};

void run_timer_task(void*);

} // namespace kernel
