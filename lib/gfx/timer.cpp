#include "lib/gfx/timer.h"

#include "lib/gfx/engine.h"

namespace gfx {
namespace {

Timer* first_timer = nullptr;
// A callback may destroy any timer, so the destructor keeps these two valid.
Timer* next_to_visit = nullptr;
Timer* being_called = nullptr;

} // namespace

Timer::Timer(uint32_t period_ms, std::function<void()> callback)
    : callback_{std::move(callback)}, period_ms_{period_ms}, next_{first_timer} {
    first_timer = this;
}

Timer::~Timer() {
    Timer** link = &first_timer;
    while (*link != this) link = &(*link)->next_;
    *link = next_;
    if (next_to_visit == this) next_to_visit = next_;
    if (being_called == this) being_called = nullptr;
}

void Timer::resume() {
    if (!running_) {
        running_ = true;
        last_run_ = port().tick_ms();
    }
}

void Timer::make_due() {
    last_run_ = port().tick_ms() - period_ms_;
}

void Timer::run_due(uint32_t now) {
    for (Timer* timer = first_timer; timer != nullptr; timer = next_to_visit) {
        next_to_visit = timer->next_;
        // Signed, because an earlier callback may have resumed this one after `now` was read.
        const auto elapsed = static_cast<int32_t>(now - timer->last_run_);
        if (timer->running_ && elapsed >= 0 &&
            static_cast<uint32_t>(elapsed) >= timer->period_ms_) {
            timer->fire(now);
        }
    }
}

void Timer::fire(uint32_t now) {
    // Keep the beat, unless a whole period was missed: there is no use in catching up in a burst.
    last_run_ += period_ms_;
    if (now - last_run_ >= period_ms_) last_run_ = now;
    being_called = this;
    std::function<void()> callback = std::move(callback_);
    callback();
    if (std::exchange(being_called, nullptr) != nullptr) callback_ = std::move(callback);
}

} // namespace gfx
