/// The event loop's data, shared by its files.
#pragma once

#include <list>
#include <map>

#include "lib/vesk/internal.h"

enum VeskEventLoopFlag : uint32_t {
    VeskEventLoopFlagEvent = 1,
    VeskEventLoopFlagStop = 2,
    VeskEventLoopFlagTimer = 4,
    VeskEventLoopFlagPending = 8,
    VeskEventLoopFlagCustom = 16,
    VeskEventLoopFlagAll = 31,
};

enum VeskEventLoopState : uint8_t { VeskEventLoopStateStopped, VeskEventLoopStateRunning };

enum VeskEventLoopTimerRequest : uint8_t {
    VeskEventLoopTimerRequestNone,
    VeskEventLoopTimerRequestStart,
    VeskEventLoopTimerRequestStop,
    VeskEventLoopTimerRequestFree,
};

/// One subscription.
struct VeskEventLoopItem {
    /// Null once it has been unsubscribed during its own callback.
    VeskEventLoop* owner;
    VeskEventLoopEvent event;
    VeskEventLoopObject* object;
    const VeskEventLoopContract* contract;
    VeskEventLoopEventCallback callback;
    void* callback_context;
    kernel::ListNode<VeskEventLoopItem> waiting_node{this};
};

struct VeskEventLoopTimer {
    VeskEventLoop* owner;
    VeskEventLoopTimerCallback callback;
    void* context;
    bool periodic;
    bool active = false;
    VeskEventLoopTimerRequest request = VeskEventLoopTimerRequestNone;
    uint32_t interval = 0;
    uint32_t start_time = 0;
    uint32_t next_interval = 0;
    kernel::ListNode<VeskEventLoopTimer> running_node{this};
    kernel::ListNode<VeskEventLoopTimer> request_node{this};
};

struct VeskEventLoopTick {
    uint32_t interval = 0;
    uint32_t prev_time = 0;
    VeskEventLoopTickCallback callback = nullptr;
    void* callback_context = nullptr;
};

struct VeskEventLoopCustom {
    uint32_t events = 0;
    VeskEventLoopCustomCallback callback = nullptr;
    void* context = nullptr;
};

/// Other threads and interrupts touch only `waiting_list` and `custom.events`, in a critical
/// section. The rest belongs to the owner.
struct VeskEventLoop {
    VeskThreadId thread_id = vesk_thread_get_current_id();
    VeskEventLoopState state = VeskEventLoopStateStopped;
    VeskEventLoopItem* current_item = nullptr;
    std::map<VeskEventLoopObject*, std::unique_ptr<VeskEventLoopItem>> tree;
    /// Keeps `current_item` alive after it has been unsubscribed.
    std::unique_ptr<VeskEventLoopItem> retired_item;
    kernel::List<VeskEventLoopItem> waiting_list;
    /// The running timers, soonest first.
    kernel::List<VeskEventLoopTimer> timer_list;
    /// The timers that carry a request.
    kernel::List<VeskEventLoopTimer> timer_queue;
    std::list<std::function<void()>> pending_queue;
    VeskEventLoopTick tick;
    VeskEventLoopCustom custom;

    kernel::Notification& notification() const { return vesk::task_of(thread_id).events; }
    void raise(VeskEventLoopFlag flag) const { notification().set(flag); }
};

namespace vesk {

/// A fatal check unless the calling thread made `loop`.
inline VeskEventLoop& owned(VeskEventLoop* loop) {
    vesk_check(loop && loop->thread_id == vesk_thread_get_current_id());
    return *loop;
}

void handle_waiting_item(VeskEventLoop& loop);
void apply_timer_requests(VeskEventLoop& loop);
/// Fires at most one timer or, if none is due, the tick.
void handle_time(VeskEventLoop& loop);
VeskWait time_until_due(const VeskEventLoop& loop);

} // namespace vesk
