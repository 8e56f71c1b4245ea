/// Firmware updates (record "updater"): the periodic check, the automatic update, and the steps
/// from download to restart.
///
/// Any thread, but no callback of the three states. The steps run one after another on the updater
/// thread, so a call that waits for that thread also waits for a download in progress. Calls that
/// do not say that they wait return at once.
#pragma once

#include "lib/vesk/vesk.h"

#include <cstdint>
#include <string>

inline constexpr char kUpdaterBundlePath[] = "/ext/update/bundle.tar";
inline constexpr char kUpdaterStagingPath[] = "/ext/update/staging";

enum UpdaterStatus : uint8_t {
    UpdaterStatusOk,
    UpdaterStatusBatteryLow,
    UpdaterStatusBusy,
    UpdaterStatusDownloadFailure,
    UpdaterStatusDownloadAbort,
    UpdaterStatusShaMismatch,
    UpdaterStatusUnpackCreateStagingDirectoryFailure,
    UpdaterStatusUnpackArchiveOpenFailure,
    UpdaterStatusUnpackArchiveUnpackFailure,
    UpdaterStatusInstallationPrepareManifestNotFound,
    UpdaterStatusInstallationPrepareManifestInvalid,
    UpdaterStatusInstallationPrepareSecurityMismatch,
    UpdaterStatusInstallationPrepareSessionConfigSetupFailure,
    UpdaterStatusInstallationPreparePointerSetupFailure,
    UpdaterStatusUnknownFailure,
    UpdaterStatusesCount,
};

enum UpdaterUpdateAction : uint8_t {
    UpdaterUpdateActionDownload,
    UpdaterUpdateActionShaVerification,
    UpdaterUpdateActionUnpack,
    UpdaterUpdateActionInstallationPrepare,
    UpdaterUpdateActionInstallationApply,
    UpdaterUpdateActionNone,
    UpdaterUpdateActionsCount,
};

enum UpdaterUpdateEvent : uint8_t {
    UpdaterUpdateEventSessionStart,
    UpdaterUpdateEventSessionStop,
    UpdaterUpdateEventActionBegin,
    UpdaterUpdateEventActionDone,
    UpdaterUpdateEventDetailChange,
    UpdaterUpdateEventActionProgress,
    UpdaterUpdateEventNone,
    UpdaterUpdateEventsCount,
};

struct UpdaterUpdateState {
    struct {
        uint32_t total_size = 0; ///< Bytes; 0 while unknown.
        uint32_t received_size = 0;
        uint32_t speed_bytes_per_sec = 0;
    } as_download;
    UpdaterUpdateEvent event = UpdaterUpdateEventNone;    ///< What happened last.
    UpdaterUpdateAction action = UpdaterUpdateActionNone; ///< The step that began or ended last.
    UpdaterStatus status = UpdaterStatusOk;               ///< Busy while that step runs.
    char detail[128] = {};                                ///< The download's last state or error.
};

enum UpdaterCheckResult : uint8_t {
    UpdaterCheckResultAvailable,
    UpdaterCheckResultNotAvailable,
    UpdaterCheckResultFailure,
    UpdaterCheckResultNone,
    UpdaterCheckResultsCount,
};

enum UpdaterCheckEvent : uint8_t {
    UpdaterCheckEventStart,
    UpdaterCheckEventStop,
    UpdaterCheckEventNone,
    UpdaterCheckEventsCount,
};

/// {None, None} at start and after a change of URL or channel. Stop always comes with a result.
struct UpdaterCheckState {
    UpdaterCheckResult result = UpdaterCheckResultNone;
    UpdaterCheckEvent event = UpdaterCheckEventNone;
};

/// The last update that a check has found.
struct UpdateCheckInfo {
    std::string version;
    std::string url;
    std::string id; ///< Of the channel.
    std::string sha256;
    std::string changelog;
};

struct UpdaterSettingsV2 {
    char check_url[513] = {}; ///< Of the directory file; "default" is the built-in address.
    char check_channel_id[33] = {};
    int check_startup_interval = 0; ///< ms from start, or a change of settings, to the first check.
    int check_interval = 0;         ///< ms from a successful check to the next.
    bool autoupdate_enabled = false;
    int autoupdate_interval_start = 0; ///< Minute of the local day at which the window opens.
    int autoupdate_interval_end = 0;   ///< The first minute outside it.
    int autoupdate_attempt_delay = 0;  ///< ms between attempts.
};
using UpdaterSettings = UpdaterSettingsV2;

struct Updater;

int32_t updater_srv(void* context);

const char* updater_get_status_string(UpdaterStatus status);

/// The running firmware's version, or its git hash for a build without a release name.
const char* updater_get_active_version();
/// The co-processor's signature (bits 0, 1) and encryption (2, 3) flags; false until it has told.
bool updater_get_active_security_flags(uint32_t* flags_out);

/// Ok, or BatteryLow. Waits for the power service.
UpdaterStatus updater_get_allowance_status(Updater* updater);

/// Only one client updates at a time: Ok, BatteryLow or Busy. See also `UpdaterSession`.
UpdaterStatus updater_session_start(Updater* updater);
void updater_session_stop(Updater* updater);

// The steps; each needs a session. A null path stands for the bundle path, the staging path or the
// manifest in it. Without `do_wait` they return Ok, and the result shows only in the update state.

UpdaterStatus updater_download(Updater* updater, const char* url, const char* path, bool do_wait);
/// `sha` is 64 hexadecimal digits, in either case.
UpdaterStatus updater_verify_bundle_sha(Updater* updater, const char* tar_path, const char* sha,
                                        bool do_wait);
/// `manifest_path`, unless null, is set on success and must live until the step has ended.
UpdaterStatus updater_unpack(Updater* updater, const char* tar_path, const char* staging_path,
                             std::string* manifest_path, bool do_wait);
UpdaterStatus updater_installation_prepare(Updater* updater, const char* manifest_path,
                                           bool do_wait);
/// Restarts into the updater stage; with `do_wait` it does not return.
void updater_installation_apply(Updater* updater, bool do_wait);

void updater_abort_download(Updater* updater);

/// After a failed installation, removes the staging folder and, with `with_bundle`, the bundle at
/// its default place: what the steps have written and no one can use. Needs a session, because
/// another one may be using them. Blocks on the storage service.
void updater_discard_installation(Updater* updater, bool with_bundle);

/// Runs all steps on a thread of their own, which takes over the caller's session and ends it.
/// A null `sha256` leaves the digest unchecked.
void updater_install_from_url(Updater* updater, const char* url, const char* sha256);

/// State of one `UpdaterUpdateState`; subscribers run on the updater's or the download's thread.
VeskState* updater_get_update_state(Updater* updater);

/// Starts a check: Ok, or Busy while one is running. Waits for the updater thread.
UpdaterStatus updater_check_for_update(Updater* updater);
/// State of one `UpdaterCheckState`; subscribers run on the updater thread.
VeskState* updater_get_check_state(Updater* updater);
/// May also be called from a callback of the check state.
void updater_get_check_info(Updater* updater, UpdateCheckInfo* info);
/// Only the version of that info, for those that show it often; the changelog can be long.
std::string updater_get_check_version(Updater* updater);

void updater_get_settings(const Updater* updater, UpdaterSettings* settings);
/// Saves and applies; false, and nothing changes, when they could not be saved. Waits for the
/// updater thread.
bool updater_set_settings(Updater* updater, const UpdaterSettings* settings);
/// State of one `UpdaterSettings`; subscribers run on the updater thread.
VeskState* updater_get_settings_state(Updater* updater);

/// Pauses nest: each needs its resume. See also `AutoupdatePause`.
void updater_pause_autoupdates(Updater* updater);
void updater_resume_autoupdates(Updater* updater);

/// Holds an update session for a scope, if it could be started.
class [[nodiscard]] UpdaterSession : vesk::Pinned {
public:
    explicit UpdaterSession(Updater* updater)
        : updater_{updater}, status_{updater_session_start(updater)} {}
    ~UpdaterSession() {
        if (*this) updater_session_stop(updater_);
    }

    explicit operator bool() const { return status_ == UpdaterStatusOk; }
    UpdaterStatus status() const { return status_; }

private:
    Updater* updater_;
    UpdaterStatus status_;
};

/// Holds automatic updates back for a scope.
class [[nodiscard]] AutoupdatePause : vesk::Pinned {
public:
    explicit AutoupdatePause(Updater* updater) : updater_{updater} {
        updater_pause_autoupdates(updater_);
    }
    ~AutoupdatePause() { updater_resume_autoupdates(updater_); }

private:
    Updater* updater_;
};
