/// The dispatcher on which a service or an app runs. Every callback runs in the thread that made
/// the loop, and only that thread may use the loop and its timers, except where noted.
#pragma once

#include <functional>

#include "lib/vesk/base.h"
#include "lib/vesk/event_flag.h"
#include "lib/vesk/message_queue.h"
#include "lib/vesk/semaphore.h"
#include "lib/vesk/stream_buffer.h"

/// One direction, and any of the flags.
using VeskEventLoopEvent = uint32_t;
/// There is something to read.
constexpr VeskEventLoopEvent VeskEventLoopEventIn = 1;
/// There is room to write.
constexpr VeskEventLoopEvent VeskEventLoopEventOut = 2;
constexpr VeskEventLoopEvent VeskEventLoopEventMask = 3;
/// Call back once for a change, instead of for as long as the level holds.
constexpr VeskEventLoopEvent VeskEventLoopEventFlagEdge = 4;
/// End the subscription with the first callback.
constexpr VeskEventLoopEvent VeskEventLoopEventFlagOnce = 8;
constexpr VeskEventLoopEvent VeskEventLoopEventFlagMask = 0xFFFFFFFC;

enum VeskEventLoopTimerType : uint8_t {
    VeskEventLoopTimerTypeOnce,
    VeskEventLoopTimerTypePeriodic,
};

struct VeskEventLoop;
struct VeskEventLoopTimer;
using VeskEventLoopObject = void;

using VeskEventLoopEventCallback = void (*)(VeskEventLoopObject* object, void* context);
using VeskEventLoopTimerCallback = void (*)(void* context);
using VeskEventLoopTickCallback = void (*)(void* context);
using VeskEventLoopPendingCallback = void (*)(void* context);
using VeskEventLoopCustomCallback = void (*)(uint32_t events, void* context);

/// Unless the thread has a signal callback already, `VeskSignalExit` will stop the loop.
VeskEventLoop* vesk_event_loop_alloc();
/// Unsubscribe every object and free every timer first.
void vesk_event_loop_free(VeskEventLoop* loop);
void vesk_event_loop_run(VeskEventLoop* loop);
/// Any thread or interrupt.
void vesk_event_loop_stop(VeskEventLoop* loop);

void vesk_event_loop_subscribe_message_queue(VeskEventLoop* loop, VeskMessageQueue* queue,
                                             VeskEventLoopEvent event,
                                             VeskEventLoopEventCallback callback, void* context);
void vesk_event_loop_subscribe_stream_buffer(VeskEventLoop* loop, VeskStreamBuffer* buffer,
                                             VeskEventLoopEvent event,
                                             VeskEventLoopEventCallback callback, void* context);
void vesk_event_loop_subscribe_semaphore(VeskEventLoop* loop, VeskSemaphore* semaphore,
                                         VeskEventLoopEvent event,
                                         VeskEventLoopEventCallback callback, void* context);
void vesk_event_loop_subscribe_event_flag(VeskEventLoop* loop, VeskEventFlag* flag,
                                          VeskEventLoopEvent event,
                                          VeskEventLoopEventCallback callback, void* context);
void vesk_event_loop_unsubscribe(VeskEventLoop* loop, VeskEventLoopObject* object);
bool vesk_event_loop_is_subscribed(VeskEventLoop* loop, VeskEventLoopObject* object);

/// Calls back once, on a later turn.
void vesk_event_loop_pend_callback(VeskEventLoop* loop, VeskEventLoopPendingCallback callback,
                                   void* context);

void vesk_event_loop_set_custom_event_callback(VeskEventLoop* loop,
                                               VeskEventLoopCustomCallback callback, void* context);
/// Any thread or interrupt; never blocks. Bits raised before the loop's next turn arrive together.
void vesk_event_loop_set_custom_event(VeskEventLoop* loop, uint32_t events);

/// A late tick catches up, one call a turn. A null callback ends the tick.
void vesk_event_loop_tick_set(VeskEventLoop* loop, uint32_t interval,
                              VeskEventLoopTickCallback callback, void* context);

/// Start, stop and free take effect on the loop's next turn. A late timer skips periods.
VeskEventLoopTimer* vesk_event_loop_timer_alloc(VeskEventLoop* loop,
                                                VeskEventLoopTimerCallback callback,
                                                VeskEventLoopTimerType type, void* context);
void vesk_event_loop_timer_free(VeskEventLoopTimer* timer);
void vesk_event_loop_timer_start(VeskEventLoopTimer* timer, uint32_t interval);
void vesk_event_loop_timer_restart(VeskEventLoopTimer* timer);
void vesk_event_loop_timer_stop(VeskEventLoopTimer* timer);

/// Any thread. They do not see a request that the loop has yet to apply.
uint32_t vesk_event_loop_timer_get_remaining_time(const VeskEventLoopTimer* timer);
uint32_t vesk_event_loop_timer_get_interval(const VeskEventLoopTimer* timer);
bool vesk_event_loop_timer_is_running(const VeskEventLoopTimer* timer);

namespace vesk {

/// Declare it before its timers, inboxes and subscriptions, so that it outlives them.
class EventLoop : Pinned {
public:
    using Action = std::function<void()>;

    EventLoop();
    ~EventLoop();

    void run() { vesk_event_loop_run(loop_); }
    /// Any thread or interrupt.
    void stop() { vesk_event_loop_stop(loop_); }

    /// In level mode `action` must consume what is there, or it is called on every turn.
    Subscription watch(VeskMessageQueue* queue, VeskEventLoopEvent event, Action action);
    Subscription watch(VeskStreamBuffer* buffer, VeskEventLoopEvent event, Action action);
    Subscription watch(VeskSemaphore* semaphore, VeskEventLoopEvent event, Action action);
    Subscription watch(VeskEventFlag* flag, VeskEventLoopEvent event, Action action);

    void on_custom_event(std::function<void(uint32_t events)> handler);
    /// Any thread or interrupt; never blocks.
    void raise(uint32_t events) { vesk_event_loop_set_custom_event(loop_, events); }

    /// An empty action ends the tick.
    void set_tick(uint32_t interval, Action action);

    /// Runs `action` on a later turn, or never if the loop ends first.
    void pend(Action action);

    VeskEventLoop* handle() const { return loop_; }

private:
    VeskEventLoop* loop_;
    std::function<void(uint32_t)> custom_;
    Action tick_;
};

class LoopTimer : Pinned {
public:
    LoopTimer(VeskEventLoop* loop, VeskEventLoopTimerType type, std::function<void()> action);
    LoopTimer(EventLoop& loop, VeskEventLoopTimerType type, std::function<void()> action)
        : LoopTimer{loop.handle(), type, std::move(action)} {}

    void start(uint32_t interval) { vesk_event_loop_timer_start(handle(), interval); }
    void restart() { vesk_event_loop_timer_restart(handle()); }
    void stop() { vesk_event_loop_timer_stop(handle()); }

    /// Whether it is going to fire, counting a start or stop that the loop has yet to apply.
    bool running() const;

    uint32_t remaining() const { return vesk_event_loop_timer_get_remaining_time(handle()); }
    VeskEventLoopTimer* handle() const { return timer_.get(); }

private:
    std::function<void()> action_;
    Owned<VeskEventLoopTimer, vesk_event_loop_timer_free> timer_;
};

/// A queue whose messages a loop hands to `handler`, one a turn.
template <class T>
class Inbox : public Queue<T>, Pinned {
public:
    Inbox(EventLoop& loop, uint32_t depth, std::function<void(const T&)> handler)
        : Queue<T>{depth}, watch_{loop.watch(this->handle(), VeskEventLoopEventIn, [this, handler] {
              if (const std::optional<T> message = this->get(0)) handler(*message);
          })} {}

private:
    Subscription watch_;
};

} // namespace vesk
