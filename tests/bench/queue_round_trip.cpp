/*
 * Compares the time of a round trip between two threads over firmware queues with one over a host
 * mutex and condition variable. In both tests a partner thread runs `echo`, which sends back
 * whatever arrives, while the test's own thread sends a value and waits for its return. The two
 * loops make the same number of trips, so the partner ends by itself.
 */
#include <condition_variable>
#include <thread>

#include "tests/bench/stopwatch.h"
#include "tests/support/firmware_test.h"

namespace {

class HostQueue {
public:
    explicit HostQueue(int) {}

    void put(int value) {
        const std::lock_guard lock{mutex_};
        // Overwrites without waiting for an empty slot. `PingPong` never has more than one value
        // under way in a queue, so nothing is lost.
        slot_ = value;
        filled_.notify_one();
    }

    std::optional<int> get() {
        std::unique_lock lock{mutex_};
        filled_.wait(lock, [this] { return slot_.has_value(); });
        return std::exchange(slot_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable filled_;
    std::optional<int> slot_;
};

template <class Queue>
struct PingPong {
    void echo() {
        for (int i = 0; i < trips; ++i) back.put(*there.get());
    }

    double nanoseconds_per_trip() {
        // 50,000 trips in half a second are 20,000 * 0.5 = 10,000 ns each.
        return 1e9 / trips * bench::seconds([this] {
                   for (int i = 0; i < trips; ++i) {
                       there.put(i);
                       back.get();
                   }
               });
    }

    int trips;
    Queue there{1};
    Queue back{1};
};

} // namespace

FIRMWARE_TEST(RoundTrip, Firmware) {
    PingPong<vesk::Queue<int>> game{1'000'000};
    vesk::Thread partner{"Echo", 1024, [&] { game.echo(); }};
    partner.start();
    bench::report("firmware_ns", game.nanoseconds_per_trip());
}

TEST(RoundTrip, Host) {
    PingPong<HostQueue> game{50'000};
    const std::jthread partner{[&] { game.echo(); }};
    bench::report("host_ns", game.nanoseconds_per_trip());
}
