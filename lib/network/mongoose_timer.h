/// A timer on a Mongoose manager. It belongs to the manager's thread and must not outlive it.
#pragma once

#include "lib/vesk/vesk.h"

#include <mongoose.h>

#include <functional>

class MongooseTimer : vesk::Pinned {
public:
    /// `action` may start and stop timers, but not destroy any.
    MongooseTimer(mg_mgr* mgr, std::function<void()> action);
    ~MongooseTimer() { stop(); }

    /// Both count from now, and replace whatever was running.
    void start_once(uint32_t delay_ms) { start(delay_ms, false); }
    void start_repeating(uint32_t period_ms) { start(period_ms, true); }
    void stop();

private:
    void start(uint32_t period_ms, bool repeats);
    static void fire(void* self);

    mg_mgr* mgr_;
    std::function<void()> action_;
    mg_timer timer_{};
    bool repeats_ = false;
};
