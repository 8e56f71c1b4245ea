/// Virtual time, and the one event queue that drives every model.
///
/// The whole board runs on one host thread. Events fire between two steps of the firmware, so a
/// model needs no locks; it must never call the firmware other than by raising an interrupt.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

namespace sim {

/// Nanoseconds, since the simulator started or as a duration.
using Time = int64_t;
constexpr Time kNever = std::numeric_limits<Time>::max();

inline namespace literals {
constexpr Time operator""_ns(unsigned long long count) {
    return static_cast<Time>(count);
}
constexpr Time operator""_us(unsigned long long count) {
    return static_cast<Time>(count) * 1'000;
}
constexpr Time operator""_ms(unsigned long long count) {
    return static_cast<Time>(count) * 1'000'000;
}
constexpr Time operator""_s(unsigned long long count) {
    return static_cast<Time>(count) * 1'000'000'000;
}
} // namespace literals

Time now();

/// A one-shot event that its owner can start again and again. Events due at the same time fire
/// in the order in which they were started.
class Timer {
public:
    explicit Timer(std::function<void()> action) : action_{std::move(action)} {}
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    /// Replaces any earlier deadline. Never fires inside this call, even with no delay.
    void start(Time delay) { start_at(now() + delay); }
    void start_at(Time deadline);
    void stop();

    bool running() const { return deadline_ != kNever; }
    Time deadline() const { return deadline_; }

private:
    friend void advance_to(Time);

    std::function<void()> action_;
    Time deadline_ = kNever;
};

/// An event that cannot be cancelled, and that outlives a reset of the microcontroller.
void after(Time delay, std::function<void()> action);

/// For the processor model: when the next event is due, and moving time while firing events.
Time next_event();
void advance_to(Time time);

} // namespace sim
