#include "applications/settings/debug_app_list/debug_app_list.h"

#include "applications/settings/settings_frame/settings_frame.h"
#include "lib/korvel/korvel.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr StatusIcon kDebugIcon{"/ext/apps_assets/debug_app_list/images/debug_front_8x8.image",
                                "/ext/apps_assets/debug_app_list/images/debug_back_11x11.image"};

struct DebugAppList : SettingsFrame {
    static constexpr char kAppId[] = "debug_app_list";
    static SettingsAppDescriptor describe() {
        SettingsAppDescriptor row = settings_row("Debug apps", kDebugIcon);
        row.display_in_menu = vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug);
        return row;
    }

    DebugAppList();
};

struct SettingsSceneDebugApps : AppScene<DebugAppList> {
    explicit SettingsSceneDebugApps(DebugAppList& app) : AppScene{app} {
        std::vector<SubmenuEntry> entries;
        for (const KorvelInternalApplication& row : KORVEL_DEBUG_APPS) {
            entries.push_back({row.name, [&app, &row] { app.exit_to_app(row.name); }});
        }
        show_submenu(*this, entries);
    }
};

constexpr Scene debug_scene_main = make_scene<SettingsSceneDebugApps>();
constexpr SceneArray debug_scenes[] = {&debug_scene_main};

DebugAppList::DebugAppList() : SettingsFrame{debug_scenes, "DEBUG APPS", "SETTINGS"} {
    next_scene(0);
}

} // namespace

int32_t debug_app_list_entry(void* argument) {
    return settings_entry<DebugAppList>(argument);
}
