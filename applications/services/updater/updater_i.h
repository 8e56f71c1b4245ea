/// What the files of the updater share.
#pragma once

#include "applications/services/power/power.h"
#include "applications/services/updater/update_checker.h"
#include "applications/services/updater/updater.h"
#include "applications/services/updater/updater_settings.h"
#include "lib/storage/storage.h"

constexpr char TAG[] = "Updater";

// The work of the two calls that need no session, on the updater thread.

UpdaterStatus updater_internal_do_check_for_update(Updater* updater);
bool updater_do_set_settings(Updater* updater, const UpdaterSettings& changed);

struct Updater {
    /// Bits of `download_events`.
    static constexpr uint32_t kDownloadDone = 1;
    static constexpr uint32_t kDownloadAbortRequest = 2;

    Updater();

    // Scheduling, in updater_schedule.cpp; all on the updater thread.
    void start_timers();
    void finish_check(UpdaterCheckerInfo info);
    void autoupdate_timer_callback();

    vesk::Record<Storage> storage{RECORD_STORAGE};
    vesk::Record<Power> power{"power"};
    vesk::EventLoop event_loop;
    /// It may fill up during a download, so the updater thread itself never posts to it.
    vesk::CallQueue calls{event_loop, 8};

    UpdaterSettings settings = updater_settings_load(); ///< The thread's working copy.
    vesk::State<UpdaterSettings> settings_state{settings};

    vesk::Semaphore update_lock{1, 1}; ///< Taken during a session.
    vesk::State<UpdaterUpdateState> update_state;
    vesk::EventFlag download_events;

    UpdateChecker* const update_checker = update_checker_alloc();
    vesk::State<UpdaterCheckState> check_state;
    vesk::LoopTimer check_timer{event_loop, VeskEventLoopTimerTypeOnce,
                                [this] { updater_internal_do_check_for_update(this); }};
    bool was_check_refused = false; ///< Somebody has asked for a check during the running one.
    vesk::Mutex check_info_mutex;
    UpdateCheckInfo check_info;

    vesk::LoopTimer autoupdate_timer{event_loop, VeskEventLoopTimerTypePeriodic,
                                     [this] { autoupdate_timer_callback(); }};
    /// Each pause holds one count.
    vesk::Semaphore autoupdate_semaphore{UINT32_MAX, UINT32_MAX};
    bool is_autoupdate_paused() const { return autoupdate_semaphore.count() != UINT32_MAX; }
};

/// Installs the update that the last check has found, in a session of its own. Ok once that has
/// started. It does not wait for the updater thread.
UpdaterStatus updater_internal_start_autoupdate(Updater* updater);

// The work of the steps, on the updater thread.

UpdaterStatus updater_internal_do_download(Updater* updater, const char* url, const char* path);
UpdaterStatus updater_internal_do_verify_bundle_sha(Storage* storage, const char* tar_path,
                                                    const char* sha);
UpdaterStatus updater_internal_do_unpack(Storage* storage, const char* tar_path,
                                         const char* staging_path);
UpdaterStatus updater_do_installation_prepare(Storage* storage, const char* manifest_path);
[[noreturn]] void updater_do_installation_apply(Power* power);
