/// What the scenes of the firmware settings share.
#pragma once

#include "applications/services/updater/updater.h"
#include "applications/settings/settings_frame/screens.h"
#include "applications/settings/settings_frame/settings_frame.h"

namespace firmware_settings {

enum : uint32_t {
    SceneIdMain,
    SceneIdSettings,
    SceneIdVersionInfo,
    SceneIdCheck,
    SceneIdCheckResult,
    SceneIdDialog,
    SceneIdLowBattery,
};

struct FirmwareSettings : SettingsFrame {
    static constexpr char kAppId[] = "firmware_settings";
    static SettingsAppDescriptor describe();

    FirmwareSettings();

    vesk::Record<Updater> updater{"updater"};
    bool has_check_failed = false; ///< for the scene that shows the result
};

/// Whether the last check has found an update.
bool is_update_available(Updater* updater);

extern const Scene firmware_settings_internal_scene_check;
extern const Scene firmware_settings_internal_scene_check_result;
extern const Scene firmware_settings_internal_scene_dialog;
extern const Scene firmware_settings_internal_scene_low_battery;

} // namespace firmware_settings
