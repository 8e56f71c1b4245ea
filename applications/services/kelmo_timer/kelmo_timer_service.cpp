#include "applications/services/kelmo_timer/kelmo_timer_i.h"

namespace {

/// Bounds only how late a second is noticed; the seconds themselves come from the clock.
constexpr uint32_t kPollMs = 33;
constexpr uint32_t kBurstGapMs = 250;

unsigned long long printable(int64_t timestamp_ms) {
    return static_cast<unsigned long long>(timestamp_ms);
}

} // namespace

KelmoTimer::KelmoTimer()
    : poll_timer_{loop, VeskEventLoopTimerTypePeriodic, [this] { poll(); }},
      snapshot_timer_{loop, VeskEventLoopTimerTypeOnce, [this] { end_snapshot_burst(); }},
      profile_timer_{loop, VeskEventLoopTimerTypeOnce, [this] { end_profile_bursts(); }} {}

void KelmoTimer::restore() {
    for (const KelmoTimerProfileId id : kProfileIds) {
        settings[id] = kelmo_timer_settings_load(id);
    }
    is_restoring_ = true;
    apply_snapshot(kelmo_timer_saved_state_load().snapshot);
    is_restoring_ = false;
}

void KelmoTimer::poll() {
    if (!machine.needs_ticks()) {
        poll_timer_.stop();
    } else if (!presenter.is_busy()) {
        // Catching up is left until the app is there to see how it ends.
        machine.tick(kelmo_timer_common_now_ms());
    }
}

void KelmoTimer::start(KelmoTimerProfileId profile_id) {
    if (machine.is_idle()) {
        machine.apply_profile_settings(settings[profile_id]);
    }
    conclude(machine.start(kelmo_timer_common_now_ms()));
}

void KelmoTimer::start_from_smart_home() {
    if (machine.is_idle()) {
        machine.apply_profile_settings(settings[KelmoTimerProfileIdKelmo]);
    }
    machine.app_config.is_smart_home_enabled = true;
    presenter.start_app(machine.app_config,
                        [this] { conclude(machine.start(kelmo_timer_common_now_ms())); });
}

void KelmoTimer::finalize() {
    if (machine.is_idle()) {
        conclude(true);
        VESK_LOG_I(TAG, "Finalized");
    }
}

void KelmoTimer::conclude(bool is_decided) {
    if (is_decided) {
        last_known_snapshot = machine.capture_snapshot(kelmo_timer_common_now_ms());
        on_snapshot_changed();
    }
}

void KelmoTimer::apply_snapshot(const KelmoTimerSnapshot& snapshot) {
    if (snapshot.timestamp_ms <= last_known_snapshot.timestamp_ms) {
        VESK_LOG_D(TAG, "Ignoring stale/own snapshot with timestamp %llu",
                   printable(snapshot.timestamp_ms));
        return;
    }
    last_known_snapshot = snapshot;
    machine.apply_snapshot(snapshot);
    if (machine.is_idle()) {
        machine.announce();
        presenter.exit_app();
    } else {
        presenter.start_app(snapshot.app_config, [this] { machine.announce(); });
    }
    on_snapshot_changed();
}

void KelmoTimer::on_snapshot_changed() {
    if (machine.needs_ticks()) {
        poll_timer_.start(kPollMs);
    }
    if (snapshot_burst_.is_first_change()) {
        publish_snapshot();
    }
    snapshot_timer_.start(kBurstGapMs);
}

void KelmoTimer::end_snapshot_burst() {
    if (snapshot_burst_.end()) {
        publish_snapshot();
    }
}

void KelmoTimer::publish_snapshot() {
    VESK_LOG_D(TAG, "Snapshot created with timestamp: %llu",
               printable(last_known_snapshot.timestamp_ms));
    events.publish(
        {.type = KelmoTimerEventTypeSnapshotCreated, .snapshot_created = {last_known_snapshot}});
    // Whatever its timestamp: after the clock has stepped back, the older one is the truth.
    if (!is_restoring_) {
        kelmo_timer_saved_state_save({last_known_snapshot});
    }
}

void KelmoTimer::set_profile(KelmoTimerProfileId profile_id, const KelmoTimerProfile& profile) {
    KelmoTimerProfile& stored = settings[profile_id].profile;
    const unsigned long long timestamp = printable(profile.timestamp_ms);

    if (!kelmo_timer_profile_is_valid(&profile)) {
        VESK_LOG_E(TAG, "Ignoring invalid profile with timestamp %llu", timestamp);
    } else if (profile.timestamp_ms < stored.timestamp_ms) {
        VESK_LOG_D(TAG, "Ignoring stale profile with timestamp %llu", timestamp);
        schedule_publish_profile(profile_id); // so that its sender learns of the newer one
    } else if (profile.timestamp_ms == stored.timestamp_ms) {
        VESK_LOG_D(TAG, "Ignoring own profile with timestamp %llu", timestamp);
    } else {
        stored = profile;
        if (const int64_t now = kelmo_timer_common_now_ms(); profile.timestamp_ms > now) {
            VESK_LOG_W(TAG, "Profile from the future with timestamp %llu", timestamp);
            stored.timestamp_ms = now;
        }
        store_profile(profile_id);
    }
}

void KelmoTimer::set_preset(KelmoTimerProfileId profile_id, const KelmoTimerPreset& preset) {
    KelmoTimerSettings& stored = settings[profile_id];
    stored.is_demo_mode_enabled = preset.is_demo_mode_enabled;
    stored.profile.app_config = preset.app_config;
    stored.profile.timer_config = preset.timer_config;
    stored.profile.timestamp_ms = kelmo_timer_common_now_ms();
    store_profile(profile_id);
}

void KelmoTimer::store_profile(KelmoTimerProfileId profile_id) {
    kelmo_timer_settings_save(settings[profile_id], profile_id);
    schedule_publish_profile(profile_id);
}

void KelmoTimer::schedule_publish_profile(KelmoTimerProfileId profile_id) {
    if (profile_bursts_[profile_id].is_first_change()) {
        publish_profile(profile_id);
    }
    profile_timer_.start(kBurstGapMs);
}

void KelmoTimer::end_profile_bursts() {
    for (const KelmoTimerProfileId id : kProfileIds) {
        if (profile_bursts_[id].end()) {
            publish_profile(id);
        }
    }
}

void KelmoTimer::publish_profile(KelmoTimerProfileId profile_id) {
    const KelmoTimerProfile& profile = settings[profile_id].profile;
    VESK_LOG_D(TAG,
               "Profile changed: \"%s\"\r\n\ttitle:     %s\r\n\tcard id:   %s\r\n\ttimestamp: %llu",
               kelmo_timer_get_profile_name(profile_id), profile.metadata.title,
               profile.metadata.card_id, printable(profile.timestamp_ms));
    events.publish(
        {.type = KelmoTimerEventTypeProfileChanged, .profile_changed = {profile_id, profile}});
}

int32_t kelmo_timer_srv(void*) {
    const auto timer = std::make_unique<KelmoTimer>();
    const vesk::Subscription cloud = kelmo_timer_cloud_init(*timer);
    const vesk::Subscription smart_home = kelmo_timer_smart_home_init(*timer);
    const vesk::Subscription status_lights = kelmo_timer_status_lights_init(*timer);
    timer->restore();
    vesk_record_create(RECORD_KELMO_TIMER, timer.get());
    timer->loop.run();
    return 0;
}
