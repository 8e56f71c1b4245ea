/*
 * Opens the system settings on a main menu and holds the table through which scene ids find their
 * scenes. The main and debug scenes are defined here; the power and factory reset ones come in
 * through the shared header. The app's constructor hands the table to the frame and then enters
 * the main scene.
 */
#include "applications/settings/system_settings/system_settings.h"

#include "applications/services/sysctl/sysctl.h"
#include "applications/settings/system_settings/system_settings_i.h"
#include "vesk_hal/nvm.h"

namespace system_settings {
namespace {

constexpr StatusIcon kSystemIcon{
    "/ext/apps_assets/system_settings/images/system_settings_front_8x8.image",
    "/ext/apps_assets/system_settings/images/system_settings_back_11x11.image"};

struct MainScene : AppScene<SystemSettings> {
    explicit MainScene(SystemSettings& app) : AppScene{app} {
        // Makes the power menu start at its first row after this menu has been built, while
        // main_focus keeps its own row.
        app.power_focus = 0;
        show_submenu(*this,
                     {{"Power", [&app] { app.next_scene(SceneIdPowerMenu, "POWER"); }},
                      {"Debug", [&app] { app.next_scene(SceneIdDebug, "DEBUG"); }},
                      {"Factory reset",
                       [&app] { app.next_scene(SceneIdFactoryResetConfirm, "FACTORY RESET"); }}},
                     &app.main_focus);
    }
};

struct DebugScene : AppScene<SystemSettings> {
    explicit DebugScene(SystemSettings& app) : AppScene{app} {
        // The index of a choice doubles as the flag: 0 is off and 1 is on, both for the value read
        // and for the one handed to the callback.
        SettingsList{*this}.add_selector("Dev mode", {"Off", "On"},
                                         vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug),
                                         [](int32_t is_on) { sysctl_set_debug_enabled(is_on); });
    }
};

constexpr Scene system_settings_scene_main = make_scene<MainScene>();
constexpr Scene system_settings_scene_debug = make_scene<DebugScene>();

// Indexed by scene id, so the order has to follow the enum: SceneIdDebug is 7, and the debug scene
// stands eighth.
constexpr SceneArray system_settings_scenes[] = {
    &system_settings_scene_main,
    &system_settings_scene_power_menu,
    &system_settings_scene_power_shut_down_confirm,
    &system_settings_scene_power_unplug_usb,
    &system_settings_scene_power_restart_confirm,
    &system_settings_scene_power_restart,
    &system_settings_scene_power_info,
    &system_settings_scene_debug,
    &system_settings_scene_factory_reset_confirm,
    &system_settings_scene_factory_reset,
    &system_settings_internal_scene_low_battery,
};

} // namespace

SettingsAppDescriptor SystemSettings::describe() {
    return settings_row("System", kSystemIcon);
}

SystemSettings::SystemSettings() : SettingsFrame{system_settings_scenes, "SYSTEM"} {
    next_scene(SceneIdMain);
}

} // namespace system_settings

int32_t system_settings_entry(void* argument) {
    return settings_entry<system_settings::SystemSettings>(argument);
}
