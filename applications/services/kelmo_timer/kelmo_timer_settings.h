/// What the timer service keeps on the card: a file for each profile, and the last snapshot. The
/// calls block on storage, and "/data" makes them the service thread's alone.
#pragma once

#include "applications/services/kelmo_timer/kelmo_timer_profile.h"
#include "applications/services/kelmo_timer/kelmo_timer_snapshot.h"

struct KelmoTimerSettings {
    KelmoTimerProfile profile{};
    bool is_demo_mode_enabled = false;
};

struct KelmoTimerSavedState {
    KelmoTimerSnapshot snapshot{};
};

/// A file without a mode, a theme or a card id is replaced by the profile's defaults.
KelmoTimerSettings kelmo_timer_settings_load(KelmoTimerProfileId profile_id);
void kelmo_timer_settings_save(KelmoTimerSettings settings, KelmoTimerProfileId profile_id);

/// Without a valid snapshot in the file: NotStarted, with the timestamp 0.
KelmoTimerSavedState kelmo_timer_saved_state_load();
void kelmo_timer_saved_state_save(const KelmoTimerSavedState& saved_state);
