/// The loop's life and its turns, deferred callbacks and custom events.
#include "lib/vesk/event_loop_internal.h"

using vesk::checked;
using vesk::owned;

namespace {

constexpr char TAG[] = "VeskEventLoop";

bool stop_on_exit_signal(uint32_t signal, void*, void* loop) {
    if (signal != VeskSignalExit) return false;
    vesk_event_loop_stop(static_cast<VeskEventLoop*>(loop));
    return true;
}

void run_pending(VeskEventLoop& loop) {
    for (; !loop.pending_queue.empty(); loop.pending_queue.pop_front()) {
        loop.pending_queue.front()();
    }
}

void deliver_custom_events(VeskEventLoopCustom& custom) {
    if (!custom.callback) return;
    const uint32_t events = [&] {
        const kernel::Critical section;
        return std::exchange(custom.events, 0);
    }();
    // Bits raised since this turn began were taken by it, and their wake-up finds nothing.
    if (events) custom.callback(events, custom.context);
}

} // namespace

VeskEventLoop* vesk_event_loop_alloc() {
    VeskThread* const thread = vesk_thread_get_current();
    auto* const loop = new VeskEventLoop;
    loop->notification().reset();
    if (!vesk_thread_get_signal_callback(thread)) {
        vesk_thread_set_signal_callback(thread, stop_on_exit_signal, loop);
    }
    return loop;
}

void vesk_event_loop_free(VeskEventLoop* loop) {
    vesk_check(owned(loop).state == VeskEventLoopStateStopped);
    VeskThread* const thread = vesk_thread_get_current();
    if (vesk_thread_get_signal_callback(thread) == stop_on_exit_signal) {
        vesk_thread_set_signal_callback(thread, nullptr, nullptr);
    }

    vesk::apply_timer_requests(*loop);
    vesk_check(loop->timer_list.empty() && loop->waiting_list.empty());
    if (const auto flags = loop->notification().wait(VeskEventLoopFlagAll, 0)) {
        VESK_LOG_D(TAG, "Some events were not processed: 0x%" PRIx32, *flags);
    }
    delete loop;
}

void vesk_event_loop_run(VeskEventLoop* instance) {
    VeskEventLoop& loop = owned(instance);
    loop.tick.prev_time = vesk_get_tick();
    loop.state = VeskEventLoopStateRunning;

    for (;;) {
        const uint32_t flags =
            loop.notification().wait(VeskEventLoopFlagAll, vesk::time_until_due(loop)).value_or(0);
        if (flags & VeskEventLoopFlagStop) break;
        if (flags & VeskEventLoopFlagEvent) vesk::handle_waiting_item(loop);
        if (flags & VeskEventLoopFlagTimer) vesk::apply_timer_requests(loop);
        if (flags & VeskEventLoopFlagPending) run_pending(loop);
        if (flags & VeskEventLoopFlagCustom) deliver_custom_events(loop.custom);
        vesk::handle_time(loop);
    }
    loop.state = VeskEventLoopStateStopped;
}

void vesk_event_loop_stop(VeskEventLoop* loop) {
    checked(loop).raise(VeskEventLoopFlagStop);
}

void vesk_event_loop_pend_callback(VeskEventLoop* loop, VeskEventLoopPendingCallback callback,
                                   void* context) {
    vesk_check(callback);
    owned(loop).pending_queue.emplace_back([=] { callback(context); });
    loop->raise(VeskEventLoopFlagPending);
}

void vesk_event_loop_set_custom_event_callback(VeskEventLoop* loop,
                                               VeskEventLoopCustomCallback callback,
                                               void* context) {
    vesk_check(callback);
    owned(loop).custom.callback = callback;
    loop->custom.context = context;
    if (loop->custom.events) loop->raise(VeskEventLoopFlagCustom);
}

void vesk_event_loop_set_custom_event(VeskEventLoop* loop, uint32_t events) {
    const kernel::Critical section;
    checked(loop).custom.events |= events;
    loop->raise(VeskEventLoopFlagCustom);
}

namespace vesk {

EventLoop::EventLoop() : loop_{vesk_event_loop_alloc()} {}

EventLoop::~EventLoop() {
    vesk_event_loop_free(loop_);
}

void EventLoop::on_custom_event(std::function<void(uint32_t)> handler) {
    custom_ = std::move(handler);
    vesk_event_loop_set_custom_event_callback(
        loop_, [](uint32_t events, void* self) { static_cast<EventLoop*>(self)->custom_(events); },
        this);
}

void EventLoop::set_tick(uint32_t interval, Action action) {
    tick_ = std::move(action);
    const VeskEventLoopTickCallback run = [](void* self) {
        static_cast<EventLoop*>(self)->tick_();
    };
    vesk_event_loop_tick_set(loop_, interval, tick_ ? run : nullptr, this);
}

void EventLoop::pend(Action action) {
    owned(loop_).pending_queue.push_back(std::move(action));
    loop_->raise(VeskEventLoopFlagPending);
}

} // namespace vesk
