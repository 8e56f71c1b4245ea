#include "lib/kernel/timer_task.h"

namespace kernel {
namespace {

constinit std::array<DeferredCall, 32> calls{};
size_t first_call = 0;
size_t call_count = 0;
constinit WaitList senders;
constinit WaitList receiver;

constinit List<SoftwareTimer> timers;
Task* timer_task = nullptr;

std::optional<DeferredCall> next_call(Tick timeout) {
    const Critical section;
    if (!receiver.wait_until(section, timeout, [] { return call_count > 0; })) return {};
    const DeferredCall call = calls[first_call];
    first_call = (first_call + 1) % calls.size();
    --call_count;
    senders.wake_one();
    return call;
}

} // namespace

bool defer(const DeferredCall& call, Tick timeout) {
    // Nobody would make room for these two.
    if (!running() || current() == timer_task) timeout = 0;

    const Critical section;
    if (!senders.wait_until(section, timeout, [] { return call_count < calls.size(); })) {
        return false;
    }
    calls[(first_call + call_count++) % calls.size()] = call;
    receiver.wake_one();
    return true;
}

bool SoftwareTimer::start(Tick period) {
    require(period > 0);
    const auto apply = [](void* object, uint32_t value) {
        auto& timer = *static_cast<SoftwareTimer*>(object);
        timer.period_ = value;
        timer.schedule(tick_count());
    };
    return defer({apply, this, period}, kForever);
}

bool SoftwareTimer::stop() {
    const auto apply = [](void* object, uint32_t) {
        static_cast<SoftwareTimer*>(object)->node_.unlink();
    };
    return defer({apply, this, 0}, kForever);
}

void SoftwareTimer::schedule(Tick from) {
    const Tick now = tick_count();
    started_at_ = from;
    node_.unlink();
    timers.insert_sorted(node_, [now](const SoftwareTimer& timer) { return timer.time_left(now); });
}

Tick SoftwareTimer::time_left(Tick now) const {
    return now - started_at_ < period_ ? period_ - (now - started_at_) : 0;
}

void run_timer_task(void*) {
    timer_task = current();
    for (;;) {
        const SoftwareTimer* const next = timers.front();
        if (const auto call = next_call(next ? next->time_left(tick_count()) : kForever)) {
            call->function(call->object, call->value);
            continue;
        }
        SoftwareTimer& due = *timers.pop_front();
        if (due.periodic_) due.schedule(due.started_at_ + due.period_);
        due.callback_(due.context_);
    }
}

} // namespace kernel
