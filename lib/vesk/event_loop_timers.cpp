/// A loop's timers and its tick. All tick arithmetic is unsigned, so the counter may wrap.
#include "lib/vesk/event_loop_internal.h"

using vesk::checked;
using vesk::owned;

namespace {

uint32_t time_left(uint32_t start, uint32_t interval, uint32_t now) {
    return now - start < interval ? interval - (now - start) : 0;
}

void insert_running(VeskEventLoopTimer& timer, uint32_t now) {
    timer.owner->timer_list.insert_sorted(timer.running_node, [now](const auto& other) {
        return time_left(other.start_time, other.interval, now);
    });
}

void enqueue_request(VeskEventLoopTimer* timer, VeskEventLoopTimerRequest request) {
    VeskEventLoop& loop = owned(checked(timer).owner);
    vesk_check(timer->request != VeskEventLoopTimerRequestFree);
    timer->request = request;
    timer->request_node.unlink();
    loop.timer_queue.push_back(timer->request_node);
    loop.raise(VeskEventLoopFlagTimer);
}

bool fire_expired_timer(VeskEventLoop& loop, uint32_t now) {
    VeskEventLoopTimer* const timer = loop.timer_list.front();
    if (!timer || now - timer->start_time < timer->interval) return false;
    // A request made since it ran out wins: a stopped timer stays silent, and a restarted one
    // counts its new interval from the turn that applies the request.
    if (timer->request != VeskEventLoopTimerRequestNone) return false;

    timer->running_node.unlink();
    timer->active = timer->periodic;
    if (timer->periodic) {
        // Skips the missed periods, but stays on the grid of the start.
        const uint32_t late = timer->interval ? (now - timer->start_time) % timer->interval : 0;
        timer->start_time = now - late;
        insert_running(*timer, now);
    }
    timer->callback(timer->context);
    return true;
}

} // namespace

void vesk_event_loop_tick_set(VeskEventLoop* loop, uint32_t interval,
                              VeskEventLoopTickCallback callback, void* context) {
    vesk_check(!callback || interval > 0);
    owned(loop).tick = {interval, vesk_get_tick(), callback, context};
}

VeskEventLoopTimer* vesk_event_loop_timer_alloc(VeskEventLoop* loop,
                                                VeskEventLoopTimerCallback callback,
                                                VeskEventLoopTimerType type, void* context) {
    vesk_check(callback && type <= VeskEventLoopTimerTypePeriodic);
    return new VeskEventLoopTimer{&owned(loop), callback, context,
                                  type == VeskEventLoopTimerTypePeriodic};
}

void vesk_event_loop_timer_free(VeskEventLoopTimer* timer) {
    enqueue_request(timer, VeskEventLoopTimerRequestFree);
}

void vesk_event_loop_timer_start(VeskEventLoopTimer* timer, uint32_t interval) {
    enqueue_request(timer, VeskEventLoopTimerRequestStart);
    timer->next_interval = interval;
}

void vesk_event_loop_timer_restart(VeskEventLoopTimer* timer) {
    const bool start_queued = checked(timer).request == VeskEventLoopTimerRequestStart;
    vesk_event_loop_timer_start(timer, start_queued ? timer->next_interval : timer->interval);
}

void vesk_event_loop_timer_stop(VeskEventLoopTimer* timer) {
    enqueue_request(timer, VeskEventLoopTimerRequestStop);
}

uint32_t vesk_event_loop_timer_get_remaining_time(const VeskEventLoopTimer* timer) {
    vesk_check(timer);
    return time_left(timer->start_time, timer->interval, vesk_get_tick());
}

uint32_t vesk_event_loop_timer_get_interval(const VeskEventLoopTimer* timer) {
    return checked(timer).interval;
}

bool vesk_event_loop_timer_is_running(const VeskEventLoopTimer* timer) {
    return checked(timer).active;
}

namespace vesk {

void apply_timer_requests(VeskEventLoop& loop) {
    const uint32_t now = vesk_get_tick();
    while (VeskEventLoopTimer* const timer = loop.timer_queue.pop_front()) {
        const auto request = std::exchange(timer->request, VeskEventLoopTimerRequestNone);
        timer->running_node.unlink();
        timer->active = request == VeskEventLoopTimerRequestStart;
        if (timer->active) {
            timer->interval = timer->next_interval;
            timer->start_time = now;
            insert_running(*timer, now);
        } else if (request == VeskEventLoopTimerRequestFree) {
            delete timer;
        }
    }
}

void handle_time(VeskEventLoop& loop) {
    const uint32_t now = vesk_get_tick();
    if (fire_expired_timer(loop, now)) return;

    VeskEventLoopTick& tick = loop.tick;
    if (tick.callback && now - tick.prev_time >= tick.interval) {
        tick.prev_time += tick.interval;
        tick.callback(tick.callback_context);
    }
}

VeskWait time_until_due(const VeskEventLoop& loop) {
    const uint32_t now = vesk_get_tick();
    VeskWait wait = VeskWaitForever;
    if (const VeskEventLoopTimer* const timer = loop.timer_list.front()) {
        wait = time_left(timer->start_time, timer->interval, now);
    }
    if (loop.tick.callback) {
        wait = std::min(wait, time_left(loop.tick.prev_time, loop.tick.interval, now));
    }
    return wait;
}

LoopTimer::LoopTimer(VeskEventLoop* loop, VeskEventLoopTimerType type, std::function<void()> action)
    : action_{std::move(action)}, timer_{vesk_event_loop_timer_alloc(
                                      loop,
                                      [](void* self) { static_cast<LoopTimer*>(self)->action_(); },
                                      type, this)} {}

bool LoopTimer::running() const {
    if (timer_->request == VeskEventLoopTimerRequestNone) return timer_->active;
    return timer_->request == VeskEventLoopTimerRequestStart;
}

} // namespace vesk
