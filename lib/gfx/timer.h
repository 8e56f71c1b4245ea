#pragma once

#include <cstdint>
#include <functional>

namespace gfx {

/// Calls back every `period_ms` from `gfx::run`, with the engine's lock held. The callback may
/// pause or destroy its own timer. A late call does not delay the following ones.
class Timer {
public:
    /// A new timer is paused.
    Timer(uint32_t period_ms, std::function<void()> callback);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    /// The first call comes one period later. Does nothing to a running timer.
    void resume();
    void pause() { running_ = false; }
    bool running() const { return running_; }
    void set_period(uint32_t period_ms) { period_ms_ = period_ms; }
    /// Has a running timer called in the next cycle.
    void make_due();

    /// For the engine: calls every timer whose time has come.
    static void run_due(uint32_t now);

private:
    void fire(uint32_t now);

    std::function<void()> callback_;
    uint32_t period_ms_;
    uint32_t last_run_ = 0;
    bool running_ = false;
    Timer* next_;
};

} // namespace gfx
