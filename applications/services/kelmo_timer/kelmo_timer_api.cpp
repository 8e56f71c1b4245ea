/*
 * Lets other threads use the timer service without touching its state themselves. Arguments are
 * checked on the caller's thread, then the work goes through `calls` to the service's loop, which
 * owns everything it reads or changes. Commands and setters are posted and carry copies, because
 * they may run after the caller has gone on. Getters use `call` and fill the caller's record or
 * result by reference, so they have to wait for the answer.
 */
#include "applications/services/kelmo_timer/kelmo_timer_i.h"

namespace {

// Indexed by profile id, so the order must follow the enum. An entry left out would still compile
// and be a null pointer.
constexpr const char* kProfileNames[KelmoTimerProfileIdMax] = {"kelmo", "custom"};

/// While a timer from outside is on its way to the screen, the app's commands are meant for the
/// one before it. Above all, an app that is just leaving must not stop it.
template <typename Command>
void post_command(KelmoTimer* timer, Command command) {
    vesk_check(timer);
    timer->calls.post([=] {
        // Asked when the command is served, not when it is posted, because the presenter belongs
        // to the service's thread. A command dropped here is not tried again, and its caller is
        // not told.
        if (!timer->presenter.is_busy()) command();
    });
}

} // namespace

void kelmo_timer_start(KelmoTimer* timer, KelmoTimerProfileId profile_id) {
    vesk_check(profile_id < KelmoTimerProfileIdMax);
    // One command for both steps, so that no other call can come between choosing the profile and
    // starting it.
    post_command(timer, [=] {
        kelmo_timer_apply_profile_settings(*timer, profile_id);
        kelmo_timer_start_internal(*timer);
    });
}

void kelmo_timer_stop(KelmoTimer* timer) {
    post_command(timer, [=] { kelmo_timer_stop_internal(*timer); });
}

void kelmo_timer_add_time(KelmoTimer* timer, int32_t time_minutes) {
    post_command(timer, [=] { kelmo_timer_add_time_internal(*timer, time_minutes); });
}

void kelmo_timer_toggle(KelmoTimer* timer) {
    post_command(timer, [=] { kelmo_timer_toggle_internal(*timer); });
}

void kelmo_timer_skip(KelmoTimer* timer) {
    post_command(timer, [=] { kelmo_timer_skip_internal(*timer); });
}

void kelmo_timer_finalize(KelmoTimer* timer) {
    post_command(timer, [=] { kelmo_timer_finalize_internal(*timer); });
}

void kelmo_timer_get_run_info(KelmoTimer* timer, KelmoTimerRunInfo* info) {
    vesk_check(timer && info);
    *info = timer->calls.call([&] { return timer->machine.run_info(); });
}

void kelmo_timer_get_snapshot(KelmoTimer* timer, KelmoTimerSnapshot* snapshot) {
    vesk_check(timer && snapshot);
    // This is the state at the last decision or accepted snapshot. Ticks do not renew it, so for
    // the running countdown ask for the run info.
    timer->calls.call([&] { *snapshot = timer->last_known_snapshot; });
}

void kelmo_timer_set_snapshot(KelmoTimer* timer, const KelmoTimerSnapshot* snapshot) {
    vesk_check(timer && snapshot);
    // Not sent through `post_command`: a snapshot from outside counts even while the presenter is
    // busy.
    timer->calls.post([timer, copy = *snapshot] { kelmo_timer_apply_snapshot(*timer, copy); });
}

void kelmo_timer_get_profile(KelmoTimer* timer, KelmoTimerProfileId profile_id,
                             KelmoTimerProfile* profile) {
    vesk_check(timer && profile_id < KelmoTimerProfileIdMax && profile);
    timer->calls.call([&] { *profile = timer->settings[profile_id].profile; });
}

void kelmo_timer_set_profile(KelmoTimer* timer, KelmoTimerProfileId profile_id,
                             const KelmoTimerProfile* profile) {
    vesk_check(timer && profile_id < KelmoTimerProfileIdMax && profile);
    timer->calls.post(
        [=, copy = *profile] { kelmo_timer_apply_profile(*timer, profile_id, copy); });
}

void kelmo_timer_get_preset(KelmoTimer* timer, KelmoTimerProfileId profile_id,
                            KelmoTimerPreset* preset) {
    vesk_check(timer && profile_id < KelmoTimerProfileIdMax && preset);
    timer->calls.call([&] {
        // Binds by position, so it depends on the order and number of the members of
        // KelmoTimerSettings.
        const auto& [profile, is_demo_mode_enabled] = timer->settings[profile_id];
        *preset = {profile.app_config, profile.timer_config, is_demo_mode_enabled};
    });
}

void kelmo_timer_set_preset(KelmoTimer* timer, KelmoTimerProfileId profile_id,
                            const KelmoTimerPreset* preset) {
    vesk_check(timer && profile_id < KelmoTimerProfileIdMax && preset);
    // A preset has no timestamp and is stamped when applied, whereas a profile competes with the
    // stored one by its own.
    timer->calls.post([=, copy = *preset] { kelmo_timer_apply_preset(*timer, profile_id, copy); });
}

VeskPubSub* kelmo_timer_get_pubsub(KelmoTimer* timer) {
    vesk_check(timer);
    return timer->events.handle();
}

const char* kelmo_timer_get_profile_name(KelmoTimerProfileId profile_id) {
    vesk_check(profile_id < KelmoTimerProfileIdMax);
    return kProfileNames[profile_id];
}
