#include "sim/core/clock.h"

#include <algorithm>
#include <list>
#include <optional>
#include <vector>

namespace sim {
namespace {

Time current = 0;

/// The next to fire is last. There are a few dozen at most, and the busy ones are near the end.
std::vector<Timer*>& queue() {
    static auto& timers = *new std::vector<Timer*>;
    return timers;
}

} // namespace

Time now() {
    return current;
}

void Timer::start_at(Time deadline) {
    stop();
    deadline_ = std::max(deadline, current);
    if (!running()) return;
    const auto later = std::find_if(queue().rbegin(), queue().rend(), [this](const Timer* other) {
        return other->deadline_ > deadline_;
    });
    queue().insert(later.base(), this);
}

void Timer::stop() {
    if (!running()) return;
    queue().erase(std::find(queue().rbegin(), queue().rend(), this).base() - 1);
    deadline_ = kNever;
}

void after(Time delay, std::function<void()> action) {
    static auto& timers = *new std::list<std::optional<Timer>>;
    const auto place = timers.emplace(timers.end());
    place->emplace([place, action = std::move(action)] {
        action();
        timers.erase(place); // Destroys this closure, so it comes last.
    });
    (*place)->start(delay);
}

Time next_event() {
    return queue().empty() ? kNever : queue().back()->deadline();
}

void advance_to(Time time) {
    while (!queue().empty() && queue().back()->deadline_ <= time) {
        Timer& timer = *queue().back();
        current = timer.deadline_;
        timer.stop();
        timer.action_();
    }
    current = std::max(current, time);
}

} // namespace sim
