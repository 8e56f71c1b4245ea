/// The service, its sessions, and the way of a step to the updater thread.
#include "applications/services/updater/updater_i.h"

#include "lib/toolbox/path.h"
#include "lib/update/update_manifest.h"
#include "lib/version/version.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr uint8_t kMinimumCharge = 40; ///< Percent.
constexpr size_t kInstallStackSize = 2048;

// Indexed by UpdaterStatus, so the order must follow the enum. A text too many does not compile,
// but one too few leaves a null pointer at the end.
constexpr const char* kStatusTexts[UpdaterStatusesCount] = {
    "Success",
    "Battery level too low",
    "Operation already in progress",
    "Failed to download update bundle",
    "Download aborted",
    "SHA256 checksum verification failed",
    "Failed to create staging directory",
    "Failed to open tar file",
    "Failed to unpack tar file",
    "Manifest not found",
    "Failed to validate manifest",
    "Bundle security mismatch",
    "Failed to save session config",
    "Failed to write pointer file",
    "Unknown error",
};

std::string or_default(const char* text, const char* fallback) {
    return text ? text : fallback;
}

// Never waits. The battery is looked at first, so a low charge is reported even while another
// session runs. Unless the result is UpdaterStatusOk, the caller does not hold the lock and must
// not release it.
UpdaterStatus take_session(Updater* updater) {
    const UpdaterStatus allowance = updater_get_allowance_status(updater);
    if (allowance != UpdaterStatusOk) return allowance;
    return updater->update_lock.acquire(0) ? UpdaterStatusOk : UpdaterStatusBusy;
}

/// Goes through the queue, to keep its place among the steps.
void announce(Updater* updater, UpdaterUpdateEvent event) {
    updater->calls.post([updater, event] {
        updater->update_state.edit([event](UpdaterUpdateState& state) { state.event = event; });
    });
}

/// Has the updater thread run `work`, which must own its arguments, and publish its begin and end.
UpdaterStatus run_step(Updater* updater, UpdaterUpdateAction action, bool do_wait,
                       std::function<UpdaterStatus()> work) {
    // A count of 0 means that a session is held. Steps outside a session are a programming error.
    vesk_check(updater && updater->update_lock.count() == 0);
    auto step = [updater, action, work = std::move(work)] {
        updater->update_state.edit([action](UpdaterUpdateState& state) {
            // A download starts from an empty state, so the figures of an earlier one are gone.
            // Later steps keep what is there and change only these three fields.
            if (action == UpdaterUpdateActionDownload) state = {};
            state.event = UpdaterUpdateEventActionBegin;
            state.action = action;
            state.status = UpdaterStatusBusy;
        });
        const UpdaterStatus status = work();
        updater->update_state.edit([status](UpdaterUpdateState& state) {
            state.event = UpdaterUpdateEventActionDone;
            state.status = status;
        });
        return status;
    };
    // A caller that waits gets the status of the step itself. For one that does not,
    // UpdaterStatusOk says only that the step was queued, and its outcome has to be read from the
    // update state.
    if (do_wait) return updater->calls.call(step);
    updater->calls.post(std::move(step));
    return UpdaterStatusOk;
}

// Each step waits for its end, and the first failure skips the rest. A digest that does not match
// therefore stops the bundle before it is unpacked, while an empty one leaves the check out.
bool fetch_and_prepare(Updater* updater, const std::string& url, const std::string& sha256) {
    return updater_download(updater, url.c_str(), nullptr, true) == UpdaterStatusOk &&
           (sha256.empty() ||
            updater_verify_bundle_sha(updater, nullptr, sha256.c_str(), true) == UpdaterStatusOk) &&
           updater_unpack(updater, nullptr, nullptr, nullptr, true) == UpdaterStatusOk &&
           updater_installation_prepare(updater, nullptr, true) == UpdaterStatusOk;
}

// The session must already be taken, and the new thread ends it. The strings are captured by copy,
// so the caller's may change or go as soon as this returns.
void start_install_thread(Updater* updater, const std::string& url, const std::string& sha256,
                          bool is_autoupdate) {
    vesk::start_detached("UpdateInstall", kInstallStackSize, [=] {
        // A manual install was announced by updater_session_start(). Autoupdate takes the lock
        // without that, so its start is announced here, ahead of the first step.
        if (is_autoupdate) announce(updater, UpdaterUpdateEventSessionStart);
        if (!fetch_and_prepare(updater, url, sha256)) {
            // Only a failure clears the files away. A pause leaves the bundle and the staging
            // directory where they are.
            updater_discard_installation(updater, true);
        } else if (is_autoupdate && updater->is_autoupdate_paused()) {
            VESK_LOG_I(TAG, "Autoupdate: installation aborted, paused by user");
        } else {
            updater_installation_apply(updater, true);
        }
        updater_session_stop(updater);
    });
}

} // namespace

Updater::Updater() {
    // The callback arrives on the check's thread, and call() moves the work to the updater thread.
    // `info` may be captured by reference because call() waits for the result.
    update_checker_set_done_callback(update_checker, [this](UpdaterCheckerInfo info) {
        calls.call([&] { finish_check(std::move(info)); });
    });
    start_timers();
}

int32_t updater_srv(void*) {
    const auto updater = std::make_unique<Updater>();
    // The record is created only after the constructor is done, so a client that opens it finds
    // the checker and the timers set up.
    vesk_record_create("updater", updater.get());
    updater->event_loop.run();
    return 0;
}

const char* updater_get_status_string(UpdaterStatus status) {
    return status < UpdaterStatusesCount ? kStatusTexts[status] : "Unknown error code";
}

const char* updater_get_active_version() {
    const char* const name = version_get_version(nullptr);
    // An empty name, or one that starts with "r" such as "r12", gives way to the git hash. A name
    // such as "1.2" is returned as it is.
    return name[0] == '\0' || name[0] == 'r' ? version_get_githash(nullptr) : name;
}

UpdaterStatus updater_get_allowance_status(Updater* updater) {
    vesk_check(updater);
    PowerInfo info;
    power_get_info(updater->power.get(), &info);
    // A charge of 40 is enough and 39 is not, unless the debug flag is set and USB is connected.
    // Neither of the two is enough alone.
    const bool is_allowed =
        info.charge >= kMinimumCharge || (vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug) &&
                                          power_is_usb_connected(updater->power.get()));
    return is_allowed ? UpdaterStatusOk : UpdaterStatusBatteryLow;
}

UpdaterStatus updater_session_start(Updater* updater) {
    const UpdaterStatus status = take_session(updater);
    if (status == UpdaterStatusOk) announce(updater, UpdaterUpdateEventSessionStart);
    return status;
}

void updater_session_stop(Updater* updater) {
    vesk_check(updater);
    // Queued while the lock is still held, so whoever takes the next session can only queue its
    // start behind this stop.
    announce(updater, UpdaterUpdateEventSessionStop);
    updater->update_lock.release();
}

UpdaterStatus updater_download(Updater* updater, const char* url, const char* path, bool do_wait) {
    vesk_check(updater && url);
    // Drops an abort left over from an earlier download. It is done here and not in the step, so
    // that an abort which comes while the step is still queued is kept.
    updater->download_events.clear(Updater::kDownloadAbortRequest);
    return run_step(updater, UpdaterUpdateActionDownload, do_wait,
                    [updater, from = std::string{url}, to = or_default(path, kUpdaterBundlePath)] {
                        return updater_internal_do_download(updater, from.c_str(), to.c_str());
                    });
}

// Only leaves a request and returns at once, without waiting for the download to end.
void updater_abort_download(Updater* updater) {
    vesk_check(updater);
    updater->download_events.set(Updater::kDownloadAbortRequest);
}

UpdaterStatus updater_verify_bundle_sha(Updater* updater, const char* tar_path, const char* sha,
                                        bool do_wait) {
    vesk_check(sha);
    return run_step(
        updater, UpdaterUpdateActionShaVerification, do_wait,
        [updater, tar = or_default(tar_path, kUpdaterBundlePath), digest = std::string{sha}] {
            return updater_internal_do_verify_bundle_sha(updater->storage.get(), tar.c_str(),
                                                         digest.c_str());
        });
}

// `manifest_path` is written on the updater thread, and only on success. Without `do_wait` it must
// stay valid until the step has ended, as only the pointer is captured.
UpdaterStatus updater_unpack(Updater* updater, const char* tar_path, const char* staging_path,
                             std::string* manifest_path, bool do_wait) {
    const std::string tar = or_default(tar_path, kUpdaterBundlePath);
    const std::string staging = or_default(staging_path, kUpdaterStagingPath);
    return run_step(updater, UpdaterUpdateActionUnpack, do_wait, [=] {
        const UpdaterStatus status =
            updater_internal_do_unpack(updater->storage.get(), tar.c_str(), staging.c_str());
        if (status == UpdaterStatusOk && manifest_path) {
            *manifest_path = path_concat(staging, kUpdateManifestName);
        }
        return status;
    });
}

UpdaterStatus updater_installation_prepare(Updater* updater, const char* manifest_path,
                                           bool do_wait) {
    // The default fits a bundle unpacked to the default directory. After unpacking elsewhere, pass
    // the path that updater_unpack() gave back.
    const std::string path =
        manifest_path ? manifest_path : path_concat(kUpdaterStagingPath, kUpdateManifestName);
    return run_step(updater, UpdaterUpdateActionInstallationPrepare, do_wait, [=] {
        return updater_do_installation_prepare(updater->storage.get(), path.c_str());
    });
}

void updater_installation_apply(Updater* updater, bool do_wait) {
    run_step(updater, UpdaterUpdateActionInstallationApply, do_wait,
             [updater]() -> UpdaterStatus { updater_do_installation_apply(updater->power.get()); });
}

// Works on the caller's thread and not through the queue, so steps that were posted without
// waiting must have ended first.
void updater_discard_installation(Updater* updater, bool with_bundle) {
    vesk_check(updater && updater->update_lock.count() == 0);
    Storage* const storage = updater->storage.get();
    if (storage_dir_exists(storage, kUpdaterStagingPath)) {
        storage_simply_remove_recursive(storage, kUpdaterStagingPath);
    }
    if (with_bundle) storage_simply_remove(storage, kUpdaterBundlePath);
}

// Call it with a session from updater_session_start(). The install thread stops that session
// itself, so the caller must not stop it again.
void updater_install_from_url(Updater* updater, const char* url, const char* sha256) {
    vesk_check(updater && url);
    start_install_thread(updater, url, or_default(sha256, ""), false);
}

UpdaterStatus updater_internal_start_autoupdate(Updater* updater) {
    const UpdaterStatus status = take_session(updater);
    if (status == UpdaterStatusOk) {
        // The address and digest are copied before this returns, so a later check result cannot
        // alter an install under way.
        start_install_thread(updater, updater->check_info.url, updater->check_info.sha256, true);
    }
    return status;
}

VeskState* updater_get_update_state(Updater* updater) {
    vesk_check(updater);
    return updater->update_state.handle();
}
