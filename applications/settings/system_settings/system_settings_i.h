/// What the scenes of the system settings share.
#pragma once

#include "applications/services/power/power.h"
#include "applications/settings/settings_frame/screens.h"
#include "applications/settings/settings_frame/settings_frame.h"

namespace system_settings {

// Positions in system_settings_scenes, so a new id needs its scene at the same place there.
enum : uint32_t {
    SceneIdMain,
    SceneIdPowerMenu,
    SceneIdPowerShutDownConfirm,
    SceneIdPowerUnplugUsb,
    SceneIdPowerRestartConfirm,
    SceneIdPowerRestart,
    SceneIdPowerInfo,
    SceneIdDebug,
    SceneIdFactoryResetConfirm,
    SceneIdFactoryReset,
    SceneIdLowBattery,
};

inline constexpr char kRestartingText[] = "Restarting device";
/// How long that text stands before anything happens.
inline constexpr uint32_t kRestartNoticeMs = 2500;

struct SystemSettings : SettingsFrame {
    static constexpr char kAppId[] = "system_settings";
    static SettingsAppDescriptor describe();

    SystemSettings();

    // Opened with the app and shared by the power scenes, so they need no record of their own.
    vesk::Record<Power> power{"power"};
    // The menus' focused rows, kept here because they have to outlast the scene objects. The
    // submenus get their addresses.
    uint32_t main_focus = 0;
    uint32_t power_focus = 0;
};

// The definitions are constexpr, which alone would give them internal linkage. These declarations,
// seen first, make them external, so that the scene table in another source file can point to
// them.
extern const Scene system_settings_scene_power_menu;
extern const Scene system_settings_scene_power_shut_down_confirm;
extern const Scene system_settings_scene_power_unplug_usb;
extern const Scene system_settings_scene_power_restart_confirm;
extern const Scene system_settings_scene_power_restart;
extern const Scene system_settings_scene_power_info;
extern const Scene system_settings_scene_factory_reset_confirm;
extern const Scene system_settings_scene_factory_reset;
extern const Scene system_settings_internal_scene_low_battery;

} // namespace system_settings
