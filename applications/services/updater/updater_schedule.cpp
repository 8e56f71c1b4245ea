/// When to check and when to update by itself, and the settings that say so.
#include "applications/services/time/time_service.h"
#include "applications/services/updater/updater_i.h"
#include "vesk_hal/nvm.h"

namespace {

bool checks_at(const UpdaterSettings& settings, std::string_view url, std::string_view channel_id) {
    return url == updater_settings_get_check_url_value(settings) &&
           channel_id == settings.check_channel_id;
}

bool is_autoupdate_due(const Updater& updater) {
    const DateTime now = time_get_local_time(vesk::Record<Time>{"time"}.get()).dt;
    const UpdaterCheckState check = updater.check_state.get();
    if (updater.is_autoupdate_paused()) {
        VESK_LOG_D(TAG, "Autoupdate: skipped, on pause");
    } else if (vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug)) {
        VESK_LOG_D(TAG, "Autoupdate: skipped, debug is enabled");
    } else if (!updater_settings_is_in_window(updater.settings, now.hour * 60 + now.minute)) {
        VESK_LOG_D(TAG, "Autoupdate: skipped, outside time window (%02d:%02d)", now.hour,
                   now.minute);
    } else if (check.result != UpdaterCheckResultAvailable) {
        VESK_LOG_D(TAG, "Autoupdate: skipped, no update available");
    } else if (check.event != UpdaterCheckEventStop) {
        VESK_LOG_D(TAG, "Autoupdate: skipped, check for update is running");
    } else {
        return true;
    }
    return false;
}

} // namespace

void Updater::start_timers() {
    check_timer.start(static_cast<uint32_t>(settings.check_startup_interval));
    if (settings.autoupdate_enabled) {
        autoupdate_timer.start(static_cast<uint32_t>(settings.autoupdate_attempt_delay));
    } else {
        autoupdate_timer.stop();
    }
}

UpdaterStatus updater_internal_do_check_for_update(Updater* updater) {
    const char* const url = updater_settings_get_check_url_value(updater->settings);
    updater->was_check_refused =
        !update_checker_run(updater->update_checker, url, updater->settings.check_channel_id);
    if (updater->was_check_refused) return UpdaterStatusBusy;
    updater->check_state.edit(
        [](UpdaterCheckState& state) { state.event = UpdaterCheckEventStart; });
    return UpdaterStatusOk;
}

void Updater::finish_check(UpdaterCheckerInfo info) {
    if (!checks_at(settings, info.url, info.channel_id)) {
        // The answer is for settings that are gone. Whoever was told Busy still waits for one.
        if (was_check_refused) updater_internal_do_check_for_update(this);
        return;
    }
    UpdaterCheckResult result = UpdaterCheckResultFailure;
    if (!info.update_metadata) {
        check_timer.restart();
    } else {
        check_timer.start(static_cast<uint32_t>(settings.check_interval));
        result = UpdaterCheckResultNotAvailable;
        if (info.update_metadata->version != updater_get_active_version()) {
            const vesk::Lock lock{check_info_mutex};
            check_info = std::move(*info.update_metadata);
            result = UpdaterCheckResultAvailable;
        }
    }
    check_state.set({result, UpdaterCheckEventStop});
}

void Updater::autoupdate_timer_callback() {
    VESK_LOG_D(TAG, "Autoupdate: starting check...");
    if (!is_autoupdate_due(*this)) return;
    const UpdaterStatus status = updater_internal_start_autoupdate(this);
    if (status == UpdaterStatusOk) {
        VESK_LOG_I(TAG, "Autoupdate: installation started");
    } else {
        VESK_LOG_W(TAG, "Autoupdate: failed to start (%s)", updater_get_status_string(status));
    }
}

bool updater_do_set_settings(Updater* updater, const UpdaterSettings& changed) {
    if (!updater_settings_save(changed)) return false;
    UpdaterSettings& settings = updater->settings;
    if (!checks_at(changed, updater_settings_get_check_url_value(settings),
                   settings.check_channel_id)) {
        updater->check_state.set({});
    }
    settings = changed;
    updater->start_timers();
    updater->settings_state.set(settings);
    return true;
}

UpdaterStatus updater_check_for_update(Updater* updater) {
    vesk_check(updater);
    return updater->calls.call([&] { return updater_internal_do_check_for_update(updater); });
}

VeskState* updater_get_check_state(Updater* updater) {
    vesk_check(updater);
    return updater->check_state.handle();
}

void updater_get_check_info(Updater* updater, UpdateCheckInfo* info) {
    vesk_check(updater && info);
    const vesk::Lock lock{updater->check_info_mutex};
    *info = updater->check_info;
}

std::string updater_get_check_version(Updater* updater) {
    vesk_check(updater);
    const vesk::Lock lock{updater->check_info_mutex};
    return updater->check_info.version;
}

void updater_get_settings(const Updater* updater, UpdaterSettings* settings) {
    vesk_check(updater && settings);
    vesk_state_get(updater->settings_state.handle(), settings);
}

bool updater_set_settings(Updater* updater, const UpdaterSettings* settings) {
    vesk_check(updater && settings);
    return updater->calls.call([&] { return updater_do_set_settings(updater, *settings); });
}

VeskState* updater_get_settings_state(Updater* updater) {
    vesk_check(updater);
    return updater->settings_state.handle();
}

void updater_pause_autoupdates(Updater* updater) {
    vesk_check(updater && updater->autoupdate_semaphore.acquire(0));
}

void updater_resume_autoupdates(Updater* updater) {
    vesk_check(updater);
    updater->autoupdate_semaphore.release();
}
