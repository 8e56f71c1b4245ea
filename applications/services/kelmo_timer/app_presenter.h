/// Brings the main app to the foreground for a timer that was started from outside, and sends it
/// away again. It never waits for the app, which may itself be waiting for the timer service, or
/// may not get the screen for a long time. For the thread of `loop`, whose custom events it takes.
#pragma once

#include "applications/services/kelmo_timer/kelmo_timer_common.h"
#include "lib/vesk/vesk.h"

class AppPresenter : vesk::Pinned {
public:
    AppPresenter(vesk::EventLoop& loop, vesk::CallQueue& calls);

    /// Runs `on_shown` once the app's timer scene is listening. Replaces an unfinished request.
    void start_app(const KelmoAppConfig& app_config, std::function<void()> on_shown);
    /// Also takes back an unfinished `start_app`.
    void exit_app();

    bool is_busy() const { return on_shown_ != nullptr; }

private:
    void on_loader_events(uint32_t events);
    void attempt();
    void on_answer(uint32_t ticket);

    vesk::CallQueue& calls_;
    KelmoAppConfig app_config_;
    std::function<void()> on_shown_;
    uint32_t ticket_ = 0;       ///< of the last question to the app; only its answer counts
    bool is_requested_ = false; ///< the desktop has our request and has started no app since
    bool is_starting_ = false;  ///< it has started one since, which we have yet to meet
    vesk::Deadline patience_{0};
    vesk::LoopTimer retry_timer_;
    vesk::Subscription loader_events_;
};
