/// The timer service, for its own files. Everything here belongs to the service's thread.
#pragma once

#include "applications/services/kelmo_timer/app_presenter.h"
#include "applications/services/kelmo_timer/timer_machine.h"

#include <array>

constexpr char TAG[] = "KelmoTimer";

inline constexpr KelmoTimerProfileId kProfileIds[] = {KelmoTimerProfileIdKelmo,
                                                      KelmoTimerProfileIdCustom};

/// Of changes in quick succession, the first is published at once and the last afterwards.
struct ChangeBurst {
    bool is_first_change() { return update_count++ == 0; }
    /// Says whether a change has been held back.
    bool end() { return std::exchange(update_count, 0) > 1; }

    uint32_t update_count = 0;
};

struct KelmoTimer : vesk::Pinned {
    KelmoTimer();

    vesk::EventLoop loop;
    vesk::CallQueue calls{loop, 4};
    vesk::PubSub<KelmoTimerEvent> events;
    TimerMachine machine{[this](const KelmoTimerEvent& event) { events.publish(event); }};
    AppPresenter presenter{loop, calls};
    std::array<KelmoTimerSettings, KelmoTimerProfileIdMax> settings;
    KelmoTimerSnapshot last_known_snapshot;
    bool is_restoring = false; ///< that snapshot has just been read from the card

    ChangeBurst snapshot_burst;
    std::array<ChangeBurst, KelmoTimerProfileIdMax> profile_bursts;
    vesk::LoopTimer poll_timer;
    vesk::LoopTimer snapshot_timer;
    vesk::LoopTimer profile_timer;
};

/// Chooses what the next start runs. Nothing unless the timer is idle.
void kelmo_timer_apply_profile_settings(KelmoTimer& timer, KelmoTimerProfileId profile_id);

// The decisions; each that applies is captured and published.

void kelmo_timer_start_internal(KelmoTimer& timer);
void kelmo_timer_stop_internal(KelmoTimer& timer);
void kelmo_timer_toggle_internal(KelmoTimer& timer);
void kelmo_timer_skip_internal(KelmoTimer& timer);
void kelmo_timer_add_time_internal(KelmoTimer& timer, int32_t minutes);
void kelmo_timer_finalize_internal(KelmoTimer& timer);

// Records from outside

void kelmo_timer_apply_snapshot(KelmoTimer& timer, const KelmoTimerSnapshot& snapshot);
void kelmo_timer_apply_profile(KelmoTimer& timer, KelmoTimerProfileId profile_id,
                               const KelmoTimerProfile& profile);
void kelmo_timer_apply_preset(KelmoTimer& timer, KelmoTimerProfileId profile_id,
                              const KelmoTimerPreset& preset);

// The bindings to the rest of the device. Each lasts as long as what it returns.

vesk::Subscription kelmo_timer_status_lights_init(KelmoTimer& timer);
vesk::Subscription kelmo_timer_smart_home_init(KelmoTimer& timer);
vesk::Subscription kelmo_timer_cloud_init(KelmoTimer& timer);
