/// The timer service, for its own files. Everything here belongs to the service's thread.
#pragma once

#include "applications/services/kelmo_timer/app_presenter.h"
#include "applications/services/kelmo_timer/timer_machine.h"

#include <array>

constexpr char TAG[] = "KelmoTimer";

inline constexpr KelmoTimerProfileId kProfileIds[] = {KelmoTimerProfileIdKelmo,
                                                      KelmoTimerProfileIdCustom};

struct KelmoTimer : vesk::Pinned {
    KelmoTimer();

    /// Loads the profiles and takes in the saved snapshot, once the bindings are listening.
    void restore();

    // The decisions; each that applies is captured and published.

    void start(KelmoTimerProfileId profile_id);
    void stop() { conclude(machine.stop()); }
    void toggle() { conclude(machine.toggle(kelmo_timer_common_now_ms())); }
    void skip() { conclude(machine.skip(kelmo_timer_common_now_ms())); }
    void add_time(int32_t minutes) {
        conclude(machine.add_time(minutes, kelmo_timer_common_now_ms()));
    }
    void finalize();
    /// Shows the app and then starts or resumes, with the smart-home switch following.
    void start_from_smart_home();

    void apply_snapshot(const KelmoTimerSnapshot& snapshot);
    void set_profile(KelmoTimerProfileId profile_id, const KelmoTimerProfile& profile);
    void set_preset(KelmoTimerProfileId profile_id, const KelmoTimerPreset& preset);

    vesk::EventLoop loop;
    vesk::CallQueue calls{loop, 4};
    vesk::PubSub<KelmoTimerEvent> events;
    TimerMachine machine{[this](const KelmoTimerEvent& event) { events.publish(event); }};
    AppPresenter presenter{loop, calls};
    std::array<KelmoTimerSettings, KelmoTimerProfileIdMax> settings;
    KelmoTimerSnapshot last_known_snapshot;

private:
    /// Of changes in quick succession, the first is published at once and the last afterwards.
    struct Burst {
        bool is_first_change() { return update_count++ == 0; }
        /// Says whether a change has been held back.
        bool end() { return std::exchange(update_count, 0) > 1; }

        uint32_t update_count = 0;
    };

    void poll();
    void conclude(bool is_decided);
    void on_snapshot_changed();
    void publish_snapshot();
    void store_profile(KelmoTimerProfileId profile_id);
    void schedule_publish_profile(KelmoTimerProfileId profile_id);
    void publish_profile(KelmoTimerProfileId profile_id);
    void end_snapshot_burst();
    void end_profile_bursts();

    bool is_restoring_ = false;
    Burst snapshot_burst_;
    std::array<Burst, KelmoTimerProfileIdMax> profile_bursts_;
    vesk::LoopTimer poll_timer_;
    vesk::LoopTimer snapshot_timer_;
    vesk::LoopTimer profile_timer_;
};

// The bindings to the rest of the device. Each lasts as long as what it returns.

vesk::Subscription kelmo_timer_status_lights_init(KelmoTimer& timer);
vesk::Subscription kelmo_timer_smart_home_init(KelmoTimer& timer);
vesk::Subscription kelmo_timer_cloud_init(KelmoTimer& timer);
