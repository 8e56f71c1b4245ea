/// The device's one status timer (record "kelmo_timer"), with its two stored profiles.
///
/// Any thread may call, but no subscriber of its events: those run on the service's thread. The
/// getters block until the service has answered; the other calls wait only for room in its queue.
/// Calls are served in order, and the service never waits for an app.
#pragma once

#include "applications/services/kelmo_timer/kelmo_timer_profile.h"
#include "applications/services/kelmo_timer/kelmo_timer_snapshot.h"

struct KelmoTimer;
struct VeskPubSub;

inline constexpr char RECORD_KELMO_TIMER[] = "kelmo_timer";

/// The remaining time of an open-ended status.
inline constexpr uint32_t kKelmoTimerEndless = 0xFFFFFFFF;

enum KelmoTimerEventType : uint8_t {
    KelmoTimerEventTypeTick,
    KelmoTimerEventTypeModeChanged,
    KelmoTimerEventTypeStateChanged,
    KelmoTimerEventTypeIntervalEnded, ///< and no other has begun to count
    KelmoTimerEventTypePaused,
    KelmoTimerEventTypeProfileChanged,
    KelmoTimerEventTypeSnapshotCreated,
    KelmoTimerEventTypeMax,
};

struct KelmoTimerEventTick {
    uint32_t time_elapsed_s;
    uint32_t time_remaining_s;
};

struct KelmoTimerEventModeChanged {
    KelmoTimerMode mode;
};

struct KelmoTimerEventStateChanged {
    KelmoTimerState state;
};

struct KelmoTimerEventIntervalEnded {
    bool is_forced; ///< it was skipped
};

struct KelmoTimerEventPaused {
    bool is_paused;
};

struct KelmoTimerEventProfileChanged {
    KelmoTimerProfileId profile_id;
    KelmoTimerProfile profile;
};

struct KelmoTimerEventSnapshotCreated {
    KelmoTimerSnapshot snapshot;
};

struct KelmoTimerEvent {
    KelmoTimerEventType type;
    union {
        KelmoTimerEventTick tick{};
        KelmoTimerEventModeChanged mode_changed;
        KelmoTimerEventStateChanged state_changed;
        KelmoTimerEventIntervalEnded interval_ended;
        KelmoTimerEventPaused paused;
        KelmoTimerEventProfileChanged profile_changed;
        KelmoTimerEventSnapshotCreated snapshot_created;
    };
};

struct KelmoTimerRunInfo {
    KelmoTimerState state = KelmoTimerStateIdle;
    KelmoTimerConfig config{};
    uint32_t current_interval_idx = 0;
};

/// What the owner can change of a profile on the device.
struct KelmoTimerPreset {
    KelmoAppConfig app_config{};
    KelmoTimerConfig timer_config{};
    bool is_demo_mode_enabled = false; ///< up to a minute passes in each second
};

int32_t kelmo_timer_srv(void* context);

// The main app's commands. One that does not fit the timer's state is ignored, and so is one that
// crosses a timer from outside which the app has yet to show.

/// Starts the profile when idle; otherwise resumes whatever timer there is.
void kelmo_timer_start(KelmoTimer* timer, KelmoTimerProfileId profile_id);
void kelmo_timer_stop(KelmoTimer* timer);
/// Snaps the remaining time up or down to a multiple of the amount. Any positive amount turns an
/// open-ended status into a countdown of five minutes.
void kelmo_timer_add_time(KelmoTimer* timer, int32_t time_minutes);
/// Pauses or resumes.
void kelmo_timer_toggle(KelmoTimer* timer);
void kelmo_timer_skip(KelmoTimer* timer);
/// Publishes the idle state, which a timer that has run out does not do by itself.
void kelmo_timer_finalize(KelmoTimer* timer);

void kelmo_timer_get_run_info(KelmoTimer* timer, KelmoTimerRunInfo* info);

/// The snapshot last captured or taken in; counting does not change it.
void kelmo_timer_get_snapshot(KelmoTimer* timer, KelmoTimerSnapshot* snapshot);
/// Takes in a valid snapshot if it is newer than that one, and brings up the main app to show it.
void kelmo_timer_set_snapshot(KelmoTimer* timer, const KelmoTimerSnapshot* snapshot);

void kelmo_timer_get_profile(KelmoTimer* timer, KelmoTimerProfileId profile_id,
                             KelmoTimerProfile* profile);
/// Stores the profile if it is valid and newer than the stored one. A running timer is not changed.
void kelmo_timer_set_profile(KelmoTimer* timer, KelmoTimerProfileId profile_id,
                             const KelmoTimerProfile* profile);

void kelmo_timer_get_preset(KelmoTimer* timer, KelmoTimerProfileId profile_id,
                            KelmoTimerPreset* preset);
/// Stamps, saves and publishes the profile. The values are not checked.
void kelmo_timer_set_preset(KelmoTimer* timer, KelmoTimerProfileId profile_id,
                            const KelmoTimerPreset* preset);

// These three never block.

/// Publishes `KelmoTimerEvent`.
VeskPubSub* kelmo_timer_get_pubsub(KelmoTimer* timer);
/// For display, by `KelmoTimerMode`.
std::span<const char* const> kelmo_timer_get_mode_names();
/// "kelmo" or "custom".
const char* kelmo_timer_get_profile_name(KelmoTimerProfileId profile_id);
