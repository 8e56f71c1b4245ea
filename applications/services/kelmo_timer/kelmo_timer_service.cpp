/*
 * Runs the timer service: it puts decisions to the machine, takes in snapshots and profiles from
 * outside, and saves and publishes what changed. A decision that applies is captured into
 * `last_known_snapshot`, which is then published and saved; a record from outside must first prove
 * newer than the stored one. Both kinds of publication are thinned out by bursts and timers. All
 * of this runs on one loop, so the state needs no locks.
 */
#include "applications/services/kelmo_timer/kelmo_timer_i.h"

namespace {

/// Bounds only how late a second is noticed; the seconds themselves come from the clock.
constexpr uint32_t kPollMs = 33;
// Each change starts the wait anew, so a burst ends only once there has been no change for this
// long.
constexpr uint32_t kBurstGapMs = 250;

// The two refusals by timestamp are kept apart because an outdated profile is answered and an own
// one is not.
enum KelmoTimerSetProfileResult : uint8_t {
    KelmoTimerSetProfileResultRejectedInvalid,
    KelmoTimerSetProfileResultRejectedOutdated,
    KelmoTimerSetProfileResultRejectedOwn,
    KelmoTimerSetProfileResultAccepted,
};

// For %llu, since int64_t need not be a long long. A negative timestamp shows as a huge number.
unsigned long long printable(int64_t timestamp_ms) {
    return static_cast<unsigned long long>(timestamp_ms);
}

void publish_snapshot(KelmoTimer& timer) {
    // Read at the time of publishing, so a publication that was held back carries the newest state
    // and not the one that caused it.
    const KelmoTimerSnapshot& snapshot = timer.last_known_snapshot;
    VESK_LOG_D(TAG, "Snapshot created with timestamp: %llu", printable(snapshot.timestamp_ms));
    timer.events.publish(
        {.type = KelmoTimerEventTypeSnapshotCreated, .snapshot_created = {snapshot}});
    // Whatever its timestamp: after the clock has stepped back, the older one is the truth.
    if (!timer.is_restoring) kelmo_timer_saved_state_save({snapshot});
}

void kelmo_timer_schedule_publish_last_known_snapshot(KelmoTimer& timer) {
    // With changes at 0, 100 and 200 ms, the first is published at once and the others only raise
    // the count to 3. The timer ends the burst at about 450 ms and the newest state goes out once.
    // After a single change the count is 1 and nothing follows.
    if (timer.snapshot_burst.is_first_change()) publish_snapshot(timer);
    // Needed after the first change too: only the end of the burst resets the count, and without
    // that every later change would be held back.
    timer.snapshot_timer.start(kBurstGapMs);
}

void end_snapshot_burst(KelmoTimer& timer) {
    if (timer.snapshot_burst.end()) publish_snapshot(timer);
}

void publish_profile(KelmoTimer& timer, KelmoTimerProfileId profile_id) {
    const KelmoTimerProfile& profile = timer.settings[profile_id].profile;
    VESK_LOG_D(TAG,
               "Profile changed: \"%s\"\r\n\ttitle:     %s\r\n\tcard id:   %s\r\n\ttimestamp: %llu",
               kelmo_timer_get_profile_name(profile_id), profile.metadata.title,
               profile.metadata.card_id, printable(profile.timestamp_ms));
    timer.events.publish(
        {.type = KelmoTimerEventTypeProfileChanged, .profile_changed = {profile_id, profile}});
}

void kelmo_timer_schedule_publish_profile(KelmoTimer& timer, KelmoTimerProfileId profile_id) {
    if (timer.profile_bursts[profile_id].is_first_change()) publish_profile(timer, profile_id);
    // Both profiles share this timer, so a change to one also delays the held-back publication of
    // the other.
    timer.profile_timer.start(kBurstGapMs);
}

void end_profile_bursts(KelmoTimer& timer) {
    for (const KelmoTimerProfileId id : kProfileIds) {
        if (timer.profile_bursts[id].end()) publish_profile(timer, id);
    }
}

KelmoTimerSetProfileResult kelmo_timer_set_profile_internal(KelmoTimerProfile& stored,
                                                            const KelmoTimerProfile& profile) {
    const unsigned long long timestamp = printable(profile.timestamp_ms);
    // Comes before the timestamps, so that an invalid profile is never answered, even when it is
    // old.
    if (!kelmo_timer_profile_is_valid(&profile)) {
        VESK_LOG_E(TAG, "Ignoring invalid profile with timestamp %llu", timestamp);
        return KelmoTimerSetProfileResultRejectedInvalid;
    }
    if (profile.timestamp_ms < stored.timestamp_ms) {
        VESK_LOG_D(TAG, "Ignoring stale profile with timestamp %llu", timestamp);
        return KelmoTimerSetProfileResultRejectedOutdated;
    }
    // What we publish comes back with the timestamp we stored, so equality marks an echo.
    if (profile.timestamp_ms == stored.timestamp_ms) {
        VESK_LOG_D(TAG, "Ignoring own profile with timestamp %llu", timestamp);
        return KelmoTimerSetProfileResultRejectedOwn;
    }
    stored = profile;
    // A timestamp from the future is brought back to the present, or it would outrank every change
    // until the clock caught up. If 9000 arrives at time 5000, then 5000 is stored and a change
    // made at 5001 is accepted.
    if (const int64_t now = kelmo_timer_common_now_ms(); profile.timestamp_ms > now) {
        VESK_LOG_W(TAG, "Profile from the future with timestamp %llu", timestamp);
        stored.timestamp_ms = now;
    }
    return KelmoTimerSetProfileResultAccepted;
}

void store_profile(KelmoTimer& timer, KelmoTimerProfileId profile_id) {
    // Each change is saved at once; only its publication may wait. Snapshots differ, being saved
    // when they are published.
    kelmo_timer_settings_save(timer.settings[profile_id], profile_id);
    kelmo_timer_schedule_publish_profile(timer, profile_id);
}

void poll(KelmoTimer& timer) {
    // Polling ends itself here and is started again by the next snapshot change. While the
    // presenter is busy the timer keeps running without a tick, and no time is lost because a tick
    // is given the clock's time.
    if (!timer.machine.needs_ticks()) {
        timer.poll_timer.stop();
    } else if (!timer.presenter.is_busy()) {
        // Catching up is left until the app is there to see how it ends.
        timer.machine.tick(kelmo_timer_common_now_ms());
    }
}

void on_snapshot_changed(KelmoTimer& timer) {
    if (timer.machine.needs_ticks()) timer.poll_timer.start(kPollMs);
    kelmo_timer_schedule_publish_last_known_snapshot(timer);
}

void kelmo_timer_capture_snapshot(KelmoTimer& timer) {
    timer.last_known_snapshot = timer.machine.capture_snapshot(kelmo_timer_common_now_ms());
}

void conclude(KelmoTimer& timer, bool is_decided) {
    if (is_decided) {
        // Must come before publishing, which reads `last_known_snapshot` and would otherwise send
        // the previous state. A command that the machine declines leaves the snapshot alone and
        // publishes nothing.
        kelmo_timer_capture_snapshot(timer);
        on_snapshot_changed(timer);
    }
}

/// Loads the profiles and takes in the saved snapshot, once the bindings are listening.
void restore(KelmoTimer& timer) {
    for (const KelmoTimerProfileId id : kProfileIds) {
        timer.settings[id] = kelmo_timer_settings_load(id);
    }
    // The first change of a burst is published inside the call below, so the flag spares the card
    // just that one save. Anything the burst holds back is published after the flag has fallen and
    // is saved as usual.
    timer.is_restoring = true;
    kelmo_timer_apply_snapshot(timer, kelmo_timer_saved_state_load().snapshot);
    timer.is_restoring = false;
}

} // namespace

// The callbacks keep `this`, which is sound because the timer is pinned and cannot move.
KelmoTimer::KelmoTimer()
    : poll_timer{loop, VeskEventLoopTimerTypePeriodic, [this] { poll(*this); }},
      snapshot_timer{loop, VeskEventLoopTimerTypeOnce, [this] { end_snapshot_burst(*this); }},
      profile_timer{loop, VeskEventLoopTimerTypeOnce, [this] { end_profile_bursts(*this); }} {}

void kelmo_timer_apply_profile_settings(KelmoTimer& timer, KelmoTimerProfileId profile_id) {
    // A timer that is running keeps the configuration it was started with.
    if (timer.machine.is_idle()) timer.machine.apply_profile_settings(timer.settings[profile_id]);
}

void kelmo_timer_start_internal(KelmoTimer& timer) {
    conclude(timer, timer.machine.start(kelmo_timer_common_now_ms()));
}

void kelmo_timer_stop_internal(KelmoTimer& timer) {
    conclude(timer, timer.machine.stop());
}

void kelmo_timer_toggle_internal(KelmoTimer& timer) {
    conclude(timer, timer.machine.toggle(kelmo_timer_common_now_ms()));
}

void kelmo_timer_skip_internal(KelmoTimer& timer) {
    conclude(timer, timer.machine.skip(kelmo_timer_common_now_ms()));
}

void kelmo_timer_add_time_internal(KelmoTimer& timer, int32_t minutes) {
    conclude(timer, timer.machine.add_time(minutes, kelmo_timer_common_now_ms()));
}

void kelmo_timer_finalize_internal(KelmoTimer& timer) {
    if (timer.machine.is_idle()) {
        // There is no decision to ask the machine for: the idle state is captured afresh and
        // published even if nothing has changed.
        conclude(timer, true);
        VESK_LOG_I(TAG, "Finalized");
    }
}

void kelmo_timer_apply_snapshot(KelmoTimer& timer, const KelmoTimerSnapshot& snapshot) {
    // Equal counts as old, since it is our own snapshot coming back.
    if (snapshot.timestamp_ms <= timer.last_known_snapshot.timestamp_ms) {
        VESK_LOG_D(TAG, "Ignoring stale/own snapshot with timestamp %llu",
                   printable(snapshot.timestamp_ms));
        return;
    }
    // Kept with its sender's timestamp instead of being captured anew. It is published again
    // below, and the unchanged timestamp is what lets the echo be ignored.
    timer.last_known_snapshot = snapshot;
    timer.machine.apply_snapshot(snapshot);
    if (timer.machine.is_idle()) {
        timer.machine.announce();
        timer.presenter.exit_app();
    } else {
        // The announcement waits until the app's scene is listening, or the scene would miss it.
        // An idle timer has no scene to wait for and announces before the app leaves.
        timer.presenter.start_app(snapshot.app_config, [&timer] { timer.machine.announce(); });
    }
    on_snapshot_changed(timer);
}

void kelmo_timer_apply_profile(KelmoTimer& timer, KelmoTimerProfileId profile_id,
                               const KelmoTimerProfile& profile) {
    const KelmoTimerSetProfileResult result =
        kelmo_timer_set_profile_internal(timer.settings[profile_id].profile, profile);
    // An equal profile must end here without an answer, or the echo would go round for ever.
    if (result == KelmoTimerSetProfileResultAccepted) {
        store_profile(timer, profile_id);
    } else if (result == KelmoTimerSetProfileResultRejectedOutdated) {
        // So that its sender learns of the newer one.
        kelmo_timer_schedule_publish_profile(timer, profile_id);
    }
}

void kelmo_timer_apply_preset(KelmoTimer& timer, KelmoTimerProfileId profile_id,
                              const KelmoTimerPreset& preset) {
    KelmoTimerSettings& stored = timer.settings[profile_id];
    // Belongs to the settings and not to the profile, so it is saved but does not appear in the
    // published profile.
    stored.is_demo_mode_enabled = preset.is_demo_mode_enabled;
    stored.profile.app_config = preset.app_config;
    stored.profile.timer_config = preset.timer_config;
    // A preset is a change made now, so it is not compared with the stored timestamp. The title
    // and card id stay as they were.
    stored.profile.timestamp_ms = kelmo_timer_common_now_ms();
    store_profile(timer, profile_id);
}

int32_t kelmo_timer_srv(void*) {
    // Declared before the bindings and so destroyed after them, because they hold references to
    // it.
    const auto timer = std::make_unique<KelmoTimer>();
    const vesk::Subscription cloud = kelmo_timer_cloud_init(*timer);
    const vesk::Subscription smart_home = kelmo_timer_smart_home_init(*timer);
    const vesk::Subscription status_lights = kelmo_timer_status_lights_init(*timer);
    // After the bindings, so that they hear what restoring publishes, and before the record, so
    // that clients find the profiles loaded.
    restore(*timer);
    vesk_record_create(RECORD_KELMO_TIMER, timer.get());
    timer->loop.run();
    return 0;
}
