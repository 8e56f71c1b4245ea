/*
 * Decides what the menu does when it starts, and holds the helpers it shares with other code. The
 * id of the last chosen app is kept in a settings file; a start either hands over to that app or
 * runs the menu's scenes. A flag in a record lets any thread ask for the list instead, and the
 * next start consumes it. `apps_menu_on_system_start` has to run before anything opens that
 * record.
 */
#include "applications/system/apps_menu/apps_menu.h"

#include "applications/system/apps_menu/apps_menu_i.h"
#include "lib/gfx/image.h"
#include "lib/js_app/js_app.h"
#include "lib/js_app_launcher/js_app_launcher.h"
#include "lib/setting_provider/settings_file.h"

#include <atomic>

namespace {

constexpr char RECORD_APPS_MENU_CONTROL[] = "apps_menu_control";
constexpr gfx::Coord kMaxIconSize = 16;
/// Well above where the web server begins to refuse requests.
constexpr size_t kHeapReserve = 512 * 1024;

struct AppsMenuControl {
    std::atomic<bool> should_forget = false;
};

struct AppsMenuSettings {
    std::string active_application;
};

SettingsTable<AppsMenuSettings> settings_table() {
    // An empty id, the default, means that there is nothing to resume.
    return {setting::string("active_application", &AppsMenuSettings::active_application, "",
                            kJsAppIdMaxLength)};
}

/// Version 1 knew built-in apps, of which only the clock has a successor.
bool migrate_to_version_2(SettingProvider* provider) {
    // Saves only if the old value loads and is "clock"; with any other value the chain stops
    // before the save.
    AppsMenuSettings settings;
    return settings_table().load(provider, &settings) && settings.active_application == "clock" &&
           settings_table().save(provider, {"app.kelmo.clock"});
}

SettingsFile<AppsMenuSettings> settings_file() {
    // Static, so that the array outlives this call, whatever the returned object keeps of it.
    static constexpr SettingProviderMigration migrations[]{{2, migrate_to_version_2}};
    return {"/data/settings.json", 2, settings_table(), migrations};
}

bool resume_remembered_app() {
    const std::string id = settings_file().load().active_application;
    // An empty id never reaches the launcher. Any status but Ok makes the caller show the menu
    // instead.
    return !id.empty() &&
           js_app_launcher_start(id.c_str(), JsAppLauncherStartModeResume) == JsAppLauncherStatusOk;
}

bool is_icon(const std::string& path) {
    // The limit is inclusive: 16x16 passes and 17x16 does not. A file whose size cannot be read
    // fails too.
    const std::optional<gfx::Point> size = gfx::read_image_size(path.c_str());
    return size && size->x <= kMaxIconSize && size->y <= kMaxIconSize;
}

} // namespace

bool apps_menu_has_room_for_row() {
    return memmgr_get_free_heap() >= kHeapReserve;
}

JsAppIconPath apps_menu_usable_icons(const JsAppIconPath& icons) {
    // The two are judged separately, so an app with one bad icon still keeps its good one.
    return {is_icon(icons.front) ? icons.front : kJsAppDefaultFrontIcon,
            is_icon(icons.back) ? icons.back : kJsAppDefaultBackIcon};
}

void apps_menu_remember(const std::string& app_id) {
    settings_file().save({app_id});
}

void apps_menu_forget_current_app() {
    const vesk::Record<AppsMenuControl> control{RECORD_APPS_MENU_CONTROL};
    control->should_forget = true;
}

void apps_menu_on_system_start() {
    // Static because the record hands out a pointer to it for as long as the system runs.
    static AppsMenuControl control;
    vesk_record_create(RECORD_APPS_MENU_CONTROL, &control);
}

int32_t apps_menu_app(void*) {
    const vesk::Record<AppsMenuControl> control{RECORD_APPS_MENU_CONTROL};
    AppsMenu app{apps_menu_scenes};
    // Reads and clears the flag in one step, so a request counts for one start and one made
    // meanwhile is not lost.
    if (control->should_forget.exchange(false)) {
        // Clears the stored id too; otherwise the start after this one would resume the app again.
        apps_menu_remember("");
        app.next_scenes({AppsMenuSceneIdStart, AppsMenuSceneIdMain});
    } else if (resume_remembered_app()) {
        // The launcher is already set to replace this app, so no scene is shown.
        return 0;
    } else {
        app.next_scene(AppsMenuSceneIdStart);
    }
    return app.run();
}
