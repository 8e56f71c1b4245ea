/*
 * Runs the timer as a state machine over idle, work and rest, counting in whole seconds. It reads
 * no clock: callers pass the time, and tick() turns the milliseconds since the last count into
 * seconds. next_state() moves on when the timer starts, an interval runs out or is skipped, and
 * the sink is told by events. A mode has to come from apply_profile_settings() or apply_snapshot()
 * before start(); these two send nothing themselves, and announce() tells listeners where the
 * timer stands.
 */
#include "applications/services/kelmo_timer/timer_machine.h"

#include "lib/toolbox/text.h"
#include "lib/vesk/vesk.h"

#include <algorithm>

namespace {

constexpr char TAG[] = "KelmoTimer";

constexpr const char* kStateNames[KelmoTimerStateMax] = {"Idle", "Work", "Rest"};
constexpr const char* kModeNames[KelmoTimerModeMax] = {"Off", "Simple", "Interval"};

/// Adding and removing time never leaves less.
constexpr uint32_t kMinRemainingS = 300;
/// A demo slows down towards the end, so that the last seconds can be watched.
constexpr uint32_t kDemoStepsS[] = {60, 30, 15, 5};

// The product is formed in 64 bits and capped at UINT32_MAX: 4,294,967 seconds still fit, one more
// gives 4,294,967,295.
uint32_t to_ms(uint64_t seconds) {
    return static_cast<uint32_t>(std::min<uint64_t>(seconds * 1000, UINT32_MAX));
}

} // namespace

std::span<const char* const> kelmo_timer_get_mode_names() {
    return kModeNames;
}

// Leaves the state and the remaining time alone, so a paused interval goes on with its own time,
// and new lengths apply from the next interval.
void TimerMachine::apply_profile_settings(const KelmoTimerSettings& settings) {
    app_config = settings.profile.app_config;
    timer_config_ = settings.profile.timer_config;
    text_copy(card_id_, settings.profile.metadata.card_id);
    is_demo_mode_enabled_ = settings.is_demo_mode_enabled;
}

bool TimerMachine::start(int64_t now) {
    if (is_idle()) {
        send_mode();
        next_state(true, now);
        VESK_LOG_I(TAG, "Started");
    } else {
        // Also starts an interval that next_state() left waiting because autostart is off.
        start_counting(now);
        announce();
        VESK_LOG_I(TAG, "Resumed");
    }
    return true;
}

bool TimerMachine::stop() {
    if (is_idle()) return false;
    state_ = KelmoTimerStateIdle;
    is_timer_running_ = false;
    send_state();
    VESK_LOG_I(TAG, "Stopped");
    return true;
}

bool TimerMachine::toggle(int64_t now) {
    if (is_idle()) return false;
    if (is_running()) {
        is_timer_running_ = false;
        VESK_LOG_I(TAG, "Paused");
    } else {
        start_counting(now);
        VESK_LOG_I(TAG, "Resumed");
    }
    send_paused();
    return true;
}

bool TimerMachine::skip(int64_t now) {
    if (!is_running()) return false;
    next_state(true, now);
    VESK_LOG_I(TAG, "Skipped");
    return true;
}

bool TimerMachine::add_time(int32_t minutes, int64_t now) {
    if (!is_running()) return false;
    if (mode() != KelmoTimerModeInfinite) {
        if (!move_remaining_time(int64_t{minutes} * 60)) return false;
        start_counting(now);
        send_tick();
        VESK_LOG_I(TAG, "Interval override");
        return true;
    }
    // Endless time has nothing to take away from. Adding gives a simple timer of 300 seconds,
    // whatever number of minutes was asked for.
    if (minutes <= 0) return false;
    timer_config_.mode = KelmoTimerModeSimple;
    time_remaining_s_ = kMinRemainingS;
    time_elapsed_s_ = 0;
    start_counting(now);
    announce();
    return true;
}

bool TimerMachine::move_remaining_time(int64_t change_s) {
    if (change_s == 0 || (change_s < 0 && time_remaining_s_ < kMinRemainingS)) return false;
    // Moves to the next multiple of the step: with 1000 seconds left, +300 gives 1200 and -300
    // gives 900, and another -300 gives 600. A change of 0 has to be refused above, as nothing can
    // be divided by it.
    if (const int64_t off_grid = time_remaining_s_ % change_s; off_grid != 0) {
        change_s = change_s > 0 ? change_s - off_grid : -off_grid;
    }
    // No more than a valid snapshot can hold.
    const uint32_t limit_ms =
        mode() == KelmoTimerModeInterval ? kKelmoTimerIntervalMaxMs : kKelmoTimerSimpleMaxMs;
    time_remaining_s_ = static_cast<uint32_t>(
        std::clamp<int64_t>(time_remaining_s_ + change_s, kMinRemainingS, limit_ms / 1000));
    return true;
}

void TimerMachine::tick(int64_t now) {
    // The clock was set back: counting goes on from the new time, and no second is counted for the
    // jump.
    if (now < prev_tick_timestamp_ms_) {
        prev_tick_timestamp_ms_ = now;
        send_tick();
        return;
    }
    const uint64_t delta_ms =
        static_cast<uint64_t>(now) - static_cast<uint64_t>(prev_tick_timestamp_ms_);

    // An interval ends in the second after it has shown 0.
    for (uint64_t seconds = delta_ms / 1000; seconds > 0 && is_running(); --seconds) {
        // Each whole second is one step, so a late tick can pass through several intervals if they
        // start by themselves. With 2 seconds left and 4300 ms gone, two steps reach 0, the third
        // moves to the next interval, and the fourth counts there if it is running.
        const uint32_t step = step_s();
        if (time_remaining_s_ < step) {
            next_state(false, now);
            continue;
        }
        time_remaining_s_ -= step;
        time_elapsed_s_ += step;
        if (seconds == 1) send_tick();
    }
    // Keeps the part of a second for the next tick, 300 ms of 4300, and replaces the stamp that
    // next_state() may have set.
    prev_tick_timestamp_ms_ = now - static_cast<int64_t>(delta_ms % 1000);
}

uint32_t TimerMachine::step_s() const {
    if (is_demo_mode_enabled_) {
        // From 100 seconds the demo steps by 60, 30 and 5, then by 1 for the last 5. A step from
        // the table is smaller than the time left, so none jumps over 0.
        for (const uint32_t step : kDemoStepsS) {
            if (time_remaining_s_ > step) return step;
        }
    }
    return 1;
}

void TimerMachine::start_counting(int64_t now) {
    // Without a new stamp the next tick would count the time spent paused.
    prev_tick_timestamp_ms_ = now;
    is_timer_running_ = true;
}

void TimerMachine::next_state(bool is_forced, int64_t now) {
    const bool has_intervals = mode() == KelmoTimerModeInterval;
    // Has to come before following_state(), which reads the new index together with the old state.
    current_interval_index_ = has_intervals && !is_idle() ? current_interval_index_ + 1 : 0;
    const KelmoTimerState previous = std::exchange(state_, following_state());
    VESK_LOG_I(TAG, "State change: %s -> %s", kStateNames[previous], kStateNames[state_]);

    is_timer_running_ = false;
    if (is_idle()) {
        send_state();
        send_interval_ended(is_forced);
        return;
    }
    time_elapsed_s_ = 0;
    time_remaining_s_ = interval_length_s();
    if (is_forced || (has_intervals && timer_config_.interval.is_autostart_enabled)) {
        // Counting starts before the events go out, because listeners such as the smart-home
        // switch ask is_running() on a state change.
        start_counting(now);
        send_state();
        send_tick();
    } else {
        // The new interval waits for start() or toggle(). No state change is sent, though state_
        // has moved on.
        send_interval_ended(is_forced);
    }
}

/// The index has moved on already. No rest follows the last work interval.
KelmoTimerState TimerMachine::following_state() const {
    if (state_ != KelmoTimerStateWork) return KelmoTimerStateWork;
    // With 2 cycles, the work at index 0 ends with the index at 1, and 1 + 1 < 4 gives a rest. The
    // work at 2 ends with the index at 3, and 3 + 1 < 4 fails, so the timer goes idle.
    const bool has_more = mode() == KelmoTimerModeInterval &&
                          current_interval_index_ + 1 < 2 * timer_config_.interval.cycles_count;
    return has_more ? KelmoTimerStateRest : KelmoTimerStateIdle;
}

uint32_t TimerMachine::interval_length_s() const {
    const KelmoTimerIntervalConfig& interval = timer_config_.interval;
    switch (mode()) {
    case KelmoTimerModeInfinite: return kKelmoTimerEndless;
    case KelmoTimerModeSimple: return timer_config_.simple.total_time_ms / 1000;
    case KelmoTimerModeInterval:
        return (state_ == KelmoTimerStateWork ? interval.work_time_ms : interval.rest_time_ms) /
               1000;
    default: vesk_crash("Invalid KelmoTimerMode value");
    }
}

KelmoTimerSnapshot TimerMachine::capture_snapshot(int64_t now) const {
    KelmoTimerSnapshot snapshot{.app_config = app_config, .timestamp_ms = now};
    if (is_idle()) return snapshot;
    text_copy(snapshot.common.card_id, card_id_);
    snapshot.common.is_paused = !is_running();
    switch (mode()) {
    case KelmoTimerModeInfinite: snapshot.type = KelmoTimerSnapshotTypeInfinite; break;
    case KelmoTimerModeSimple:
        snapshot.type = KelmoTimerSnapshotTypeSimple;
        snapshot.simple.time_left_ms = to_ms(time_remaining_s_);
        break;
    case KelmoTimerModeInterval:
        snapshot.type = KelmoTimerSnapshotTypeInterval;
        // The total is the time passed plus the time left, so time added or removed is included.
        snapshot.interval.state = {current_interval_index_,
                                   to_ms(uint64_t{time_remaining_s_} + time_elapsed_s_),
                                   to_ms(time_remaining_s_)};
        snapshot.interval.config = timer_config_.interval;
        break;
    default: vesk_crash("Invalid KelmoTimerMode value");
    }
    return snapshot;
}

void TimerMachine::apply_snapshot(const KelmoTimerSnapshot& snapshot) {
    state_ = KelmoTimerStateWork;
    time_elapsed_s_ = 0;
    switch (snapshot.type) {
    case KelmoTimerSnapshotTypeNotStarted:
        state_ = KelmoTimerStateIdle;
        // A profile has to be applied before the next start, since send_mode() fails its check on
        // this value.
        timer_config_.mode = KelmoTimerModeMax;
        break;
    case KelmoTimerSnapshotTypeInfinite:
        timer_config_.mode = KelmoTimerModeInfinite;
        time_remaining_s_ = kKelmoTimerEndless;
        break;
    case KelmoTimerSnapshotTypeSimple:
        timer_config_.mode = KelmoTimerModeSimple;
        time_remaining_s_ = snapshot.simple.time_left_ms / 1000;
        break;
    case KelmoTimerSnapshotTypeInterval: {
        const KelmoTimerIntervalState& interval = snapshot.interval.state;
        timer_config_.mode = KelmoTimerModeInterval;
        timer_config_.interval = snapshot.interval.config;
        current_interval_index_ = interval.index;
        state_ = interval.index % 2 ? KelmoTimerStateRest : KelmoTimerStateWork;
        time_elapsed_s_ = (interval.time_total_ms - interval.time_left_ms) / 1000;
        time_remaining_s_ = interval.time_left_ms / 1000;
        break;
    }
    default: vesk_crash("Invalid KelmoTimerSnapshotType value");
    }
    text_copy(card_id_, snapshot.common.card_id);
    app_config = snapshot.app_config;
    is_timer_running_ = !is_idle() && !snapshot.common.is_paused;
    // Takes the snapshot's stamp and not the present time, so that the next tick counts what has
    // passed since then; a paused timer counts nothing.
    prev_tick_timestamp_ms_ = snapshot.timestamp_ms;
}

void TimerMachine::announce() const {
    // An idle timer may have no valid mode, and send_mode() would fail its check.
    if (is_idle()) {
        send_state();
        return;
    }
    send_mode();
    send_tick();
    send_state();
    // Comes after the state, because the status lights first take the colour of the state, and
    // this event turns them off again if the timer is paused.
    send_paused();
}

void TimerMachine::send_tick() const {
    sink_({.type = KelmoTimerEventTypeTick, .tick = {time_elapsed_s_, time_remaining_s_}});
}

void TimerMachine::send_mode() const {
    vesk_check(mode() < KelmoTimerModeMax);
    VESK_LOG_D(TAG, "New mode: %s", kModeNames[mode()]);
    sink_({.type = KelmoTimerEventTypeModeChanged, .mode_changed = {mode()}});
}

void TimerMachine::send_state() const {
    VESK_LOG_D(TAG, "New state: %s", kStateNames[state_]);
    sink_({.type = KelmoTimerEventTypeStateChanged, .state_changed = {state_}});
}

void TimerMachine::send_paused() const {
    VESK_LOG_D(TAG, "%s: %s", is_running() ? "Resumed" : "Paused", kStateNames[state_]);
    sink_({.type = KelmoTimerEventTypePaused, .paused = {!is_running()}});
}

void TimerMachine::send_interval_ended(bool is_forced) const {
    VESK_LOG_D(TAG, "Interval ended: %s", kStateNames[state_]);
    sink_({.type = KelmoTimerEventTypeIntervalEnded, .interval_ended = {is_forced}});
}
