#include "applications/settings/firmware_settings/firmware_settings.h"

#include "applications/settings/firmware_settings/firmware_settings_i.h"
#include "lib/toolbox/text.h"
#include "vesk_hal/nvm.h"

namespace firmware_settings {
namespace {

constexpr StatusIcon kMicrochipIcon{
    "/ext/apps_assets/firmware_settings/images/microchip_front_8x8.image",
    "/ext/apps_assets/firmware_settings/images/microchip_back_11x11.image"};

struct Channel {
    std::string_view id;
    const char* label;
};

constexpr Channel kChannels[] = {
    {"development", "Dev"}, {"release-candidate", "RC"}, {"release", "Rel"}};

struct FirmwareSettingsMainScene : AppScene<FirmwareSettings> {
    explicit FirmwareSettingsMainScene(FirmwareSettings& app) : AppScene{app} {
        show_submenu(
            *this,
            {{"Check for update", [&app] { app.next_scene(SceneIdCheck); }},
             {"Version info", [&app] { app.next_scene(SceneIdVersionInfo, "VERSION INFO"); }},
             {"Settings", [&app] { app.next_scene(SceneIdSettings, "SETTINGS"); }}});
    }
};

class FirmwareSettingsSceneSettings : public AppScene<FirmwareSettings> {
public:
    explicit FirmwareSettingsSceneSettings(FirmwareSettings& app) : AppScene{app} {
        updater_get_settings(app.updater.get(), &settings_);
        SettingsList list{*this};
        list.add_switch("Auto-update", settings_.autoupdate_enabled, [this](int32_t is_on) {
            settings_.autoupdate_enabled = is_on != 0;
            save();
        });
        if (vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug)) add_channel_selector(list);
    }

private:
    void add_channel_selector(SettingsList& list) {
        std::vector<std::string> labels;
        int32_t current = 0;
        for (const Channel& channel : kChannels) {
            if (channel.id == settings_.check_channel_id) {
                current = static_cast<int32_t>(labels.size());
            }
            labels.emplace_back(channel.label);
        }
        list.add_selector("Channel", labels, current, [this](int32_t index) {
            text_copy(settings_.check_channel_id, kChannels[index].id);
            save();
        });
    }

    void save() { updater_set_settings(app.updater.get(), &settings_); }

    UpdaterSettings settings_;
};

struct FirmwareSettingsVersionInfoScene : AppScene<FirmwareSettings> {
    explicit FirmwareSettingsVersionInfoScene(FirmwareSettings& app) : AppScene{app} {
        show_text_page(*this, firmware_version_text());
    }
};

constexpr Scene firmware_settings_internal_scene_main = make_scene<FirmwareSettingsMainScene>();
constexpr Scene firmware_settings_internal_scene_settings =
    make_scene<FirmwareSettingsSceneSettings>();
constexpr Scene firmware_settings_internal_version_info =
    make_scene<FirmwareSettingsVersionInfoScene>();

constexpr SceneArray firmware_settings_internal_scenes[] = {
    &firmware_settings_internal_scene_main,         &firmware_settings_internal_scene_settings,
    &firmware_settings_internal_version_info,       &firmware_settings_internal_scene_check,
    &firmware_settings_internal_scene_check_result, &firmware_settings_internal_scene_dialog,
    &firmware_settings_internal_scene_low_battery,
};

} // namespace

bool is_update_available(Updater* updater) {
    return vesk::value_of<UpdaterCheckState>(updater_get_check_state(updater)).result ==
           UpdaterCheckResultAvailable;
}

SettingsAppDescriptor FirmwareSettings::describe() {
    const vesk::Record<Updater> service{"updater"};
    return settings_row("Firmware", kMicrochipIcon,
                        is_update_available(service.get()) ? "New" : "");
}

FirmwareSettings::FirmwareSettings()
    : SettingsFrame{firmware_settings_internal_scenes, "FIRMWARE"} {
    next_scene(is_update_available(updater.get()) ? SceneIdDialog : SceneIdMain);
}

} // namespace firmware_settings

int32_t firmware_settings_entry(void* argument) {
    return settings_entry<firmware_settings::FirmwareSettings>(argument);
}
