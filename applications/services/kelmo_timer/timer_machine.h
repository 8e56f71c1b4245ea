/// The timer's state machine. It has no thread and no clock: every step is given the time, in
/// milliseconds since 1970, and reports what it did through the event sink before it returns.
#pragma once

#include "applications/services/kelmo_timer/kelmo_timer.h"
#include "applications/services/kelmo_timer/kelmo_timer_settings.h"

#include <functional>

class TimerMachine {
public:
    using EventSink = std::function<void(const KelmoTimerEvent&)>;

    explicit TimerMachine(EventSink sink) : sink_{std::move(sink)} {}

    /// Chooses what the next `start` runs. Only while idle.
    void apply_profile_settings(const KelmoTimerSettings& settings);

    // The decisions. Each answers whether it applied, and so calls for a snapshot.

    bool start(int64_t now);
    bool stop();
    bool toggle(int64_t now);
    bool skip(int64_t now);
    bool add_time(int32_t minutes, int64_t now);

    /// Counts the whole seconds up to `now`, however many. Call it while `needs_ticks`.
    void tick(int64_t now);

    KelmoTimerSnapshot capture_snapshot(int64_t now) const;
    /// Silent, so follow it with `announce`. The next tick catches up from the snapshot's time.
    void apply_snapshot(const KelmoTimerSnapshot& snapshot);
    /// Sends the events from which a newcomer learns the whole state.
    void announce() const;

    KelmoTimerState state() const { return state_; }
    bool is_idle() const { return state_ == KelmoTimerStateIdle; }
    /// False when idle, when paused, and while an interval waits to be started.
    bool is_running() const { return is_timer_running_; }
    bool needs_ticks() const { return is_running() && mode() != KelmoTimerModeInfinite; }
    uint32_t time_elapsed_s() const { return time_elapsed_s_; }
    KelmoTimerRunInfo run_info() const { return {state_, timer_config_, current_interval_index_}; }

    KelmoAppConfig app_config; ///< carried along for the bindings and the snapshots

private:
    KelmoTimerMode mode() const { return timer_config_.mode; }
    void start_counting(int64_t now);
    void next_state(bool is_forced, int64_t now);
    KelmoTimerState following_state() const;
    uint32_t interval_length_s() const;
    uint32_t step_s() const;
    bool move_remaining_time(int64_t change_s);

    void send_tick() const;
    void send_mode() const;
    void send_state() const;
    void send_paused() const;
    void send_interval_ended(bool is_forced) const;

    EventSink sink_;
    KelmoTimerState state_ = KelmoTimerStateIdle;
    KelmoTimerConfig timer_config_;
    int64_t prev_tick_timestamp_ms_ = 0; ///< seconds have been counted up to here
    uint32_t current_interval_index_ = 0;
    uint32_t time_elapsed_s_ = 0;
    uint32_t time_remaining_s_ = 0;
    char card_id_[kKelmoTimerCardIdLength + 1]{};
    bool is_timer_running_ = false;
    bool is_demo_mode_enabled_ = false;
};
