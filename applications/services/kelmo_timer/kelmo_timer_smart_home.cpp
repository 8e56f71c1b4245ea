/// The device as a smart-home switch: it is on while work is being counted, and switching it
/// starts and stops the timer.
#include "applications/services/kelmo_timer/kelmo_timer_i.h"
#include "applications/services/kelmo_timer/switch_tracker.h"

namespace {

constexpr uint32_t kReportQueueDepth = 16;

/// Shows the app and then starts or resumes, with the switch following.
void kelmo_timer_smart_home_start_app(KelmoTimer& timer) {
    kelmo_timer_apply_profile_settings(timer, KelmoTimerProfileIdKelmo);
    // Has to follow the profile, which overwrites app_config. Without the flag, follow() would
    // ignore the events of the timer started here.
    timer.machine.app_config.is_smart_home_enabled = true;
    timer.presenter.start_app(timer.machine.app_config,
                              [&timer] { kelmo_timer_start_internal(timer); });
}

// Joins two streams: timer events become wishes that the tracker sends to Matter, and Matter's
// reports pass through the inbox to the timer's loop, where those that the tracker takes for
// commands drive the timer.
class SmartHomeBinding : public vesk::Subscription::Link {
public:
    explicit SmartHomeBinding(KelmoTimer& timer) : timer_{timer} {}

private:
    bool send(MatterSwitchState state) {
        const bool is_sent = matter_set_switch_state(matter_.get(), state) == MatterStatusOk;
        if (!is_sent) VESK_LOG_E(TAG, "Failed to set matter switch state");
        return is_sent;
    }

    void want(bool is_on) {
        tracker_.want(is_on ? MatterSwitchStateOn : MatterSwitchStateOff, vesk_get_tick());
    }

    void follow(const KelmoTimerEvent& event) {
        const TimerMachine& machine = timer_.machine;
        const bool is_work = machine.state() == KelmoTimerStateWork;
        const bool concerns_switch = event.type == KelmoTimerEventTypeStateChanged ||
                                     event.type == KelmoTimerEventTypeIntervalEnded ||
                                     (event.type == KelmoTimerEventTypePaused && is_work);
        if (concerns_switch && machine.app_config.is_smart_home_enabled) {
            // An interval waiting for its start can already have the state Work, so the state
            // alone is not enough to turn the switch on.
            want(is_work && machine.is_running());
        }
    }

    void handle_switch_state(MatterSwitchState state) {
        if (!tracker_.report(state, vesk_get_tick())) return;
        if (state == MatterSwitchStateOn) {
            switch_on();
        } else if (!timer_.machine.is_idle() || timer_.presenter.is_busy()) {
            // The presenter is asked too, because the timer starts only in the callback given to
            // start_app(): the machine can still be idle with a start under way.
            kelmo_timer_stop_internal(timer_);
            timer_.presenter.exit_app();
        }
    }

    /// On asks for work, unless a rest is due that has not begun.
    void switch_on() {
        const TimerMachine& machine = timer_.machine;
        const bool is_rest = machine.state() == KelmoTimerStateRest;
        if (machine.is_idle() || (!machine.is_running() && machine.time_elapsed_s() == 0)) {
            kelmo_timer_smart_home_start_app(timer_);
            // The rest starts as a rest, so the switch that was just turned on goes back to off.
            if (is_rest) want(false);
            return;
        }
        // Resumes first, because TimerMachine::skip() refuses a timer that is not running. A rest
        // paused after 40 seconds is resumed, then skipped, and the next work interval begins.
        if (!machine.is_running()) kelmo_timer_toggle_internal(timer_);
        if (is_rest) kelmo_timer_skip_internal(timer_);
    }

    // The order matters: members are destroyed from the last to the first, so the subscriptions
    // end before the inbox and the tracker that their callbacks use.
    KelmoTimer& timer_;
    const vesk::Record<Matter> matter_{"matter"};
    SwitchTracker tracker_{[this](MatterSwitchState state) { return send(state); }};
    vesk::Inbox<MatterSwitchState> reports_{
        timer_.loop, kReportQueueDepth,
        [this](MatterSwitchState state) { handle_switch_state(state); }};
    vesk::Subscription timer_events_ = vesk::subscribe<KelmoTimerEvent>(
        timer_.events.handle(), [this](const KelmoTimerEvent& event) { follow(event); });
    // Matter's thread must not wait for ours, which may be waiting for room in its queue.
    vesk::Subscription switch_states_ = vesk::observe<MatterSwitchState>(
        matter_get_switch_state(matter_.get()), [this](MatterSwitchState state) {
            if (!reports_.put(state, 0)) VESK_LOG_W(TAG, "Switch report dropped");
        });
};

} // namespace

// The callbacks hold the binding's address and a reference to the timer, so the binding stays in
// one place on the heap, and the timer has to outlive the subscription.
vesk::Subscription kelmo_timer_smart_home_init(KelmoTimer& timer) {
    return vesk::Subscription{std::make_unique<SmartHomeBinding>(timer)};
}
