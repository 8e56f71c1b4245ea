/*
 * Offers shut-down, restart and live power readings as scenes under one menu. Shut-down is a pair
 * of scenes, one to confirm and one asking for the cable to be pulled; the same function picks
 * between them when the menu row is pressed and again on later cable events. Restart goes from its
 * dialog to a scene that reboots from its constructor. The scenes share the power record held by
 * the app.
 */
#include "applications/services/front_display/front_display.h"
#include "applications/settings/system_settings/system_settings_i.h"

namespace system_settings {
namespace {

constexpr StatusIcon kWarningIcon{"/ext/apps_assets/settings/images/warning_front_8x8.image",
                                  kErrorIcon.back};
// Pause between putting the front matrix to sleep and cutting the power.
constexpr uint32_t kMatrixOffMs = 100;
constexpr uint32_t kInfoRefreshMs = 500;

/// The charger cannot switch the device off while the cable powers it.
uint32_t shut_down_scene_id(const SystemSettings& app) {
    return power_is_usb_connected(app.power.get()) ? SceneIdPowerUnplugUsb
                                                   : SceneIdPowerShutDownConfirm;
}

struct PowerMenuScene : AppScene<SystemSettings> {
    explicit PowerMenuScene(SystemSettings& app) : AppScene{app} {
        // The shut-down scene is picked when the row is pressed, not when the menu is built, so
        // the cable may change in between. The focused row is kept in the app, which outlives this
        // scene.
        show_submenu(
            *this,
            {{"Shut down", [&app] { app.next_scene(shut_down_scene_id(app), "SHUT DOWN"); }},
             {"Restart device", [&app] { app.next_scene(SceneIdPowerRestartConfirm, "RESTART"); }},
             {"Info", [&app] { app.next_scene(SceneIdPowerInfo, "INFO"); }}},
            &app.power_focus);
    }
};

/// The two scenes of the shut-down take each other's place as the cable comes and goes.
class ShutDownScene : public AppScene<SystemSettings> {
public:
    using AppScene::AppScene;

private:
    void on_power_event(PowerEvent event) {
        if (event.type != PowerEventUsbConnectionStateUpdate) return;
        // Asks for the present state instead of using the event's, so a late event cannot lead to
        // the wrong scene. Comparing with the current id keeps a scene from being replaced by
        // itself: with the cable in and the unplug scene showing, nothing happens.
        if (const uint32_t wanted = shut_down_scene_id(app); wanted != app.current_scene_id()) {
            app.replace_scene(wanted);
        }
    }

    // Held by the base, so both scenes are subscribed before their own constructors draw anything.
    vesk::Subscription power_events_ =
        vesk::subscribe<PowerEvent>(power_get_pubsub(app.power.get()),
                                    deferred([this](PowerEvent event) { on_power_event(event); }));
};

class ShutDownConfirmScene : public ShutDownScene {
public:
    explicit ShutDownConfirmScene(SystemSettings& app) : ShutDownScene{app} {
        show_dialog(*this, {.text = "Shut down\ndevice??",
                            .back_text = "Shut down device?",
                            .confirm = "Yes",
                            .is_destructive = true,
                            .on_confirm = [this] { shut_down(); }});
    }

private:
    void shut_down() {
        const vesk::Record<FrontDisplaySrv> matrix{RECORD_FRONT_DISPLAY};
        // The matrix is put to sleep before the power is cut. If power_off fails, it has to be
        // woken again, or the scene that follows would be shown on a sleeping display.
        front_display_sleep_mode(matrix.get(), true);
        vesk_delay_ms(kMatrixOffMs);
        if (!power_off(app.power.get())) {
            front_display_sleep_mode(matrix.get(), false);
            app.replace_scene(SceneIdPowerUnplugUsb);
        }
    }
};

struct UnplugUsbScene : ShutDownScene {
    explicit UnplugUsbScene(SystemSettings& app) : ShutDownScene{app} {
        show_status(*this, kWarningIcon, "Unplug USB cable\nto continue");
    }
};

struct RestartConfirmScene : AppScene<SystemSettings> {
    explicit RestartConfirmScene(SystemSettings& app) : AppScene{app} {
        show_dialog(*this, {.text = "Restart device?",
                            .confirm = "Restart",
                            .focus_cancel = true,
                            .on_confirm = [&app] { app.next_scene(SceneIdPowerRestart); }});
    }
};

/// Holds the app's thread on purpose: neither a key nor the mode switch calls the restart off.
struct RestartScene : AppScene<SystemSettings> {
    explicit RestartScene(SystemSettings& app) : AppScene{app} {
        // Shown first, because the constructor then holds the thread up to the reboot call.
        show_status(*this, kSpinnerIcon, kRestartingText);
        vesk_delay_ms(kRestartNoticeMs);
        power_reboot(app.power.get(), PowerRebootNormal);
    }
};

std::string power_text(Power* power) {
    PowerInfo info;
    power_get_info(power, &info);
    // The readings come in thousandths: 4120 becomes 4.12. The result is a double because the %f
    // conversions expect one.
    const auto from_milli = [](auto value) { return static_cast<double>(value) / 1000; };
    return vesk::format(
        "#888888 Battery level:# %u%%\n"
        "#888888 State:# %s\n"
        "#888888 Battery volt:# %.2fV\n"
        "#888888 Battery curr:# %.2fA\n"
        "#888888 Battery temp:# %.1fC\n"
        "#888888 USB volt:# %.2fV\n"
        "#888888 USB current:# %.2fA",
        info.charge, info.is_charging ? "Charging" : "Discharging",
        from_milli(info.voltage_battery), from_milli(info.current_battery),
        static_cast<double>(power_get_temperature_battery_celsius(info.temperature_battery)),
        from_milli(info.voltage_usb), from_milli(info.current_usb));
}

struct PowerInfoScene : AppScene<SystemSettings> {
    explicit PowerInfoScene(SystemSettings& app) : AppScene{app} {
        const Both<Label> labels = show_text_page(*this, power_text(app.power.get()));
        // The labels are captured by value, as the local is gone once the constructor returns. The
        // text is built anew for each refresh.
        every(kInfoRefreshMs,
              [&app, labels] { labels.each(label_set_text, power_text(app.power.get())); });
    }
};

} // namespace

constexpr Scene system_settings_scene_power_menu = make_scene<PowerMenuScene>();
constexpr Scene system_settings_scene_power_shut_down_confirm = make_scene<ShutDownConfirmScene>();
constexpr Scene system_settings_scene_power_unplug_usb = make_scene<UnplugUsbScene>();
constexpr Scene system_settings_scene_power_restart_confirm = make_scene<RestartConfirmScene>();
constexpr Scene system_settings_scene_power_restart = make_scene<RestartScene>();
constexpr Scene system_settings_scene_power_info = make_scene<PowerInfoScene>();

} // namespace system_settings
