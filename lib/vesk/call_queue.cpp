#include "lib/vesk/vesk.h"

#include <memory>

namespace vesk {

CallQueue::CallQueue(EventLoop& loop, uint32_t depth) : CallQueue{depth} {
    watch_ = loop.watch(queue_.handle(), VeskEventLoopEventIn, [this] { serve_one(0); });
}

CallQueue::CallQueue(uint32_t depth, std::function<void()> wake)
    : owner_{vesk_thread_get_current_id()}, queue_{depth}, wake_{std::move(wake)} {}

CallQueue::~CallQueue() {
    while (const std::optional<Call> call = queue_.get(0)) {
        vesk_check(!call->lock);
        delete call->work;
    }
}

bool CallQueue::post(std::function<void()> work, VeskWait timeout) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    if (!queue_.put({owned.get(), nullptr}, timeout)) return false;
    owned.release();
    if (wake_) wake_();
    return true;
}

bool CallQueue::serve_one(VeskWait timeout) {
    const std::optional<Call> call = queue_.get(timeout);
    if (!call) return false;
    (*call->work)();
    if (call->lock) {
        call->lock->unlock();
    } else {
        delete call->work;
    }
    return true;
}

void CallQueue::run_and_wait(std::function<void()> work) {
    if (vesk_thread_get_current_id() == owner_) return work();

    VeskApiLock lock;
    vesk_check(queue_.put({&work, &lock}));
    if (wake_) wake_();
    lock.wait();
}

void CallQueue::run_within(VeskWait timeout, std::function<void()>& work) {
    if (vesk_thread_get_current_id() == owner_) return work();

    enum Stage : uint8_t { Waiting, Running, Abandoned };
    struct Turn {
        std::atomic<Stage> stage = Waiting;
        VeskApiLock ended;
    };
    // Whoever lets go last frees it: the caller may have given up before the service comes to it.
    const auto turn = std::make_shared<Turn>();
    const Deadline deadline{timeout};
    const bool is_queued = post(
        [turn, &work] {
            Stage waiting = Waiting;
            if (!turn->stage.compare_exchange_strong(waiting, Running)) return;
            work();
            turn->ended.unlock();
        },
        timeout);
    if (!is_queued || turn->ended.wait(deadline.remaining())) return;
    Stage waiting = Waiting;
    if (turn->stage.compare_exchange_strong(waiting, Abandoned)) return;
    // It has begun, and touches the caller's memory until it ends.
    turn->ended.wait();
}

} // namespace vesk
