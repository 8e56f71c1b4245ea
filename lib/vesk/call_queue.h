/// How other threads reach a service: its public functions hand their work to its thread.
///
///     float audio_get_volume(Audio* audio) {
///         return audio->calls.call([&] { return audio->volume; });
///     }
#pragma once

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

    VeskThreadId owner_;
    Queue<Call> queue_;
    std::function<void()> wake_;
    Subscription watch_;
};

} // namespace vesk
