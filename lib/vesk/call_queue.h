/// How other threads reach a service: its public functions hand their work to its thread.
///
///     float audio_get_volume(Audio* audio) {
///         return audio->calls.call([&] { return audio->volume; });
///     }
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>

#include "lib/vesk/event_flag.h"
#include "lib/vesk/event_loop.h"
#include "lib/vesk/message_queue.h"

/// A caller waits on it until the service has handled its request. Good for one use.
class VeskApiLock {
public:
    /// False if the time ran out; the lock must then be kept alive until it has been unlocked.
    bool wait(VeskWait timeout = VeskWaitForever) {
        return flag_.wait(1, VeskFlagNoClear, timeout);
    }
    void unlock() { flag_.set(1); }

private:
    vesk::EventFlag flag_;
};

namespace vesk {

/// The outcome of a request, for a caller that may give up waiting for it. The caller's `Reply`
/// and the service's `Reply::Slot` each hold the memory, and whichever lets go last frees it, so a
/// service that answers late writes into memory of its own. Good for one use.
///
///     vesk::Reply<Status> reply;
///     if (!queue.put({.reply = reply.share()}, kPutTimeoutMs)) {
///         reply.take_back();
///         return StatusTimeout;
///     }
///     return reply.wait(kAnswerTimeoutMs).value_or(StatusTimeout);
///
/// The service fills `slot->value` unless `slot->is_abandoned()`, then calls `slot->fulfil()`.
template <class T>
class Reply : Pinned {
public:
    class Slot : Pinned {
    public:
        T value{};

        /// Whether the caller has stopped waiting, so that the work may as well be skipped.
        bool is_abandoned() const { return is_abandoned_; }

        /// Wakes the caller and lets go of the slot, which must not be touched afterwards.
        void fulfil() {
            lock_.unlock();
            release(this);
        }

    private:
        friend class Reply;
        Slot() = default;

        VeskApiLock lock_;
        std::atomic<bool> is_abandoned_ = false;
        std::atomic<uint32_t> holders_ = 1;
    };

    Reply() : slot_{new Slot} {}
    ~Reply() { release(slot_); }

    /// The service's hold, which it must `fulfil` exactly once. Share it once, before the request
    /// can reach the service.
    Slot* share() {
        slot_->holders_ += 1;
        return slot_;
    }

    /// Ends the service's hold of a request that never reached it.
    void take_back() { release(slot_); }

    /// The value, or none if `timeout` ran out first.
    std::optional<T> wait(VeskWait timeout) {
        if (!slot_->lock_.wait(timeout)) {
            slot_->is_abandoned_ = true;
            // The service may have answered in the meantime.
            if (!slot_->lock_.wait(0)) return {};
        }
        return slot_->value;
    }

private:
    static void release(Slot* slot) {
        if (slot->holders_.fetch_sub(1) == 1) delete slot;
    }

    Slot* slot_;
};

/// Work runs in the order of arrival, on the thread that made the queue. Not for interrupts.
class CallQueue : Pinned {
public:
    /// Served by `loop`, one call a turn.
    CallQueue(EventLoop& loop, uint32_t depth);

    /// Served by `serve_one`. `wake`, if given, runs in the sender after each call is queued, for
    /// a service that sleeps elsewhere.
    explicit CallQueue(uint32_t depth, std::function<void()> wake = {});

    /// Drops the posted work that is left. No caller may be waiting.
    ~CallQueue();

    /// Runs `work` and returns its result. The caller waits, so `work` may capture by reference.
    /// On the service's own thread it runs at once.
    template <class Work>
    auto call(Work&& work) {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            run_and_wait(std::ref(work));
        } else {
            std::optional<std::remove_cvref_t<std::invoke_result_t<Work&>>> result;
            auto keep_result = [&] { result.emplace(work()); };
            run_and_wait(std::ref(keep_result));
            return std::move(*result);
        }
    }

    /// Runs `work` and returns its result, or none if it has not begun within `timeout`, behind a
    /// full queue or the calls ahead of it; it is then dropped unrun. Once begun it runs to its
    /// end, which its own time limits must bound, and the caller waits for that, so that `work` may
    /// capture by reference. On the service's own thread it runs at once.
    template <class Work>
    auto call_within(VeskWait timeout, Work&& work)
        -> std::optional<std::remove_cvref_t<std::invoke_result_t<Work&>>> {
        std::optional<std::remove_cvref_t<std::invoke_result_t<Work&>>> result;
        std::function<void()> keep_result = [&] { result.emplace(work()); };
        run_within(timeout, keep_result);
        return result;
    }

    /// Queues `work`, which must capture by value. Waits only for room in the queue, and returns
    /// false if there was none within `timeout`.
    bool post(std::function<void()> work, VeskWait timeout = VeskWaitForever);

    /// Runs the oldest call. False if none came within `timeout`.
    bool serve_one(VeskWait timeout);

private:
    struct Call {
        std::function<void()>* work;
        /// Null for posted work, which the queue owns.
        VeskApiLock* lock;
    };

    void run_and_wait(std::function<void()> work);
    void run_within(VeskWait timeout, std::function<void()>& work);

    VeskThreadId owner_;
    Queue<Call> queue_;
    std::function<void()> wake_;
    Subscription watch_;
};

} // namespace vesk
