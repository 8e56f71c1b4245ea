#include "applications/settings/firmware_settings/firmware_settings_i.h"
#include "applications/settings/settings_frame/low_battery_scene.h"
#include "lib/toolbox/timers.h"

namespace firmware_settings {
namespace {

constexpr char kDownloadIcon[] =
    "/ext/apps_assets/firmware_settings/images/download_front_8x8.image";
constexpr uint32_t kRetryWindowMs = 10'000;
constexpr uint32_t kResultShownMs = 3000;

class FirmwareSettingsCheckScene : public AppScene<FirmwareSettings> {
public:
    explicit FirmwareSettingsCheckScene(FirmwareSettings& app) : AppScene{app} {
        show_status(*this, kSpinnerIcon, {"Checking...", "Checking for update..."});
        // An update found earlier is still news; any other old result says nothing about now.
        if (is_update_available(app.updater.get())) app.replace_scene(SceneIdDialog);
        updater_check_for_update(app.updater.get());
    }

private:
    void on_check_state(UpdaterCheckState state) {
        if (state.event != UpdaterCheckEventStop) return;
        app.has_check_failed = state.result == UpdaterCheckResultFailure;
        if (state.result == UpdaterCheckResultAvailable) {
            app.replace_scene(SceneIdDialog);
        } else if (app.has_check_failed && !coarse_timer_is_expired(retry_window_)) {
            updater_check_for_update(app.updater.get());
        } else {
            app.replace_scene(SceneIdCheckResult);
        }
    }

    const CoarseTimer retry_window_ = coarse_timer_create(kRetryWindowMs);
    vesk::Subscription check_subscription_ = vesk::observe<UpdaterCheckState>(
        updater_get_check_state(app.updater.get()),
        deferred([this](UpdaterCheckState state) { on_check_state(state); }),
        vesk::Observe::ChangesOnly);
};

struct FirmwareSettingsCheckResultScene : AppScene<FirmwareSettings> {
    explicit FirmwareSettingsCheckResultScene(FirmwareSettings& app) : AppScene{app} {
        if (app.has_check_failed) {
            show_status(*this, kErrorIcon, {"Unable to check", "Unable to check\nfor update"});
        } else {
            const auto detail = vesk::format("Current version %s", updater_get_active_version());
            show_status(*this, kCheckmarkIcon,
                        {"Up to date", "Firmware is up to date", detail.c_str()});
        }
        after(kResultShownMs, [&app] { app.previous_scene(); });
    }
};

class FirmwareSettingsDialogScene : public AppScene<FirmwareSettings> {
public:
    explicit FirmwareSettingsDialogScene(FirmwareSettings& app) : AppScene{app} {
        updater_get_check_info(app.updater.get(), &update_info_);

        const GuiLock lock;
        const Both<Dialog> dialogs = show_dialog(*this, {.text = "Update available",
                                                         .confirm = "Install",
                                                         .on_confirm = [this] { install(); },
                                                         .on_cancel = [this] { cancel(); }});
        dialog_set_icon(dialogs.front, kDownloadIcon);
        dialog_set_option_colors(dialogs.front, color_hex_to_rgb(0x22C55E),
                                 color_hex_to_rgb(0xFFFFFF));
        dialog_set_text_sub(dialogs.back, update_info_.version.c_str());
    }

private:
    void install() {
        const UpdaterStatus status = updater_session_start(app.updater.get());
        if (status == UpdaterStatusOk) {
            updater_install_from_url(app.updater.get(), update_info_.url.c_str(),
                                     update_info_.sha256.c_str());
        } else if (status == UpdaterStatusBatteryLow) {
            app.next_scene(SceneIdLowBattery);
        }
    }

    /// The app may have opened on this dialog.
    void cancel() {
        if (!app.return_to_scene(SceneIdMain)) app.replace_scene(SceneIdMain);
    }

    UpdateCheckInfo update_info_;
};

struct FirmwareSettingsLowBatteryScene : LowBatteryScene {
    explicit FirmwareSettingsLowBatteryScene(App& app)
        : LowBatteryScene{app,
                          {"Charging to 40%\nto start update", "Battery charging...",
                           "You can start update at 40%"}} {}
};

} // namespace

constexpr Scene firmware_settings_internal_scene_check = make_scene<FirmwareSettingsCheckScene>();
constexpr Scene firmware_settings_internal_scene_check_result =
    make_scene<FirmwareSettingsCheckResultScene>();
constexpr Scene firmware_settings_internal_scene_dialog = make_scene<FirmwareSettingsDialogScene>();
constexpr Scene firmware_settings_internal_scene_low_battery =
    make_scene<FirmwareSettingsLowBatteryScene>();

} // namespace firmware_settings
