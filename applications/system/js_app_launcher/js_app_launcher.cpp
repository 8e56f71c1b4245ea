/*
 * Runs one JavaScript app at a time as a system app, and lets other threads start, stop and query
 * it. A start packs the id and the mode into one string and asks the desktop to replace the
 * current app; the launcher then unpacks it, loads the app and picks its first scene. The running
 * launcher is published as a record under its own name, through which the stop and query functions
 * reach it. Its `loaded` member holds queries back until loading is over.
 */
#include "applications/system/js_app_launcher/js_app_launcher_i.h"

#include "applications/services/desktop/desktop.h"
#include "applications/services/loader/loader.h"
#include "applications/system/apps_menu/apps_menu.h"
#include "lib/api_version/api_version.h"

namespace {

constexpr char kName[] = "js_app_launcher"; ///< Of the app and of its record.
// Appended to the id in the app's only argument, so resuming "app.kelmo.clock" passes
// "app.kelmo.clock+".
constexpr char kResumeMark = '+';
/// An app with a higher display priority is not replaced.
constexpr size_t kMaxReplaceablePriority = 10;
constexpr VeskWait kRecordTimeout = 50;
/// Longer than reading an app's manifest and settings from a healthy card takes.
constexpr VeskWait kLoadTimeout = 1000;

// In the order of the `JsAppLauncherSceneId` values, by which scenes are chosen.
constexpr SceneArray js_app_launcher_scenes[]{
    &js_app_launcher_scene_start,
    &js_app_launcher_scene_run,
    &js_app_launcher_scene_setup,
    &js_app_launcher_scene_error,
};

// Sets `js_app_info` only when everything has succeeded. The rest of the code takes an empty one
// to mean that loading failed.
JsAppLauncherError load(JsAppLauncher& launcher, const std::string& id) {
    std::optional<JsAppInfo> info = js_app_registry_get_app(id);
    if (!info) return JsAppLauncherErrorLoadFailed;
    if (!web_server_is_api_version_compatible(info->manifest.api_version)) {
        return JsAppLauncherErrorApiVersionMismatch;
    }
    JsAppSettingsStorageStatus status;
    launcher.settings_storage.reset(js_app_settings_storage_alloc(id.c_str(), &status));
    switch (status) {
    case JsAppSettingsStorageStatusSchemaInvalid: return JsAppLauncherErrorSettingsSchemaInvalid;
    case JsAppSettingsStorageStatusStorageFailure: return JsAppLauncherErrorSettingsStorageFailure;
    default: launcher.js_app_info = std::move(info); return JsAppLauncherErrorNone;
    }
}

void show_first_scene(JsAppLauncher& launcher, bool resume) {
    if (!launcher.js_app_info) {
        // Makes the menu show its list next time; otherwise it would resume the same broken app at
        // every start.
        apps_menu_forget_current_app();
        return launcher.next_scene(JsAppLauncherSceneIdError);
    }
    std::string location = launcher.js_app_info->manifest.name;
    vesk_string_to_upper_in_place(&location);
    launcher.show_nav_bar(kAppsMenuHeaderImage, nullptr, location.c_str());
    // A resumed app runs at once, with the start scene queued before it; a newly chosen one stops
    // at the start scene.
    if (resume) return launcher.next_scenes({JsAppLauncherSceneIdStart, JsAppLauncherSceneIdRun});
    launcher.next_scene(JsAppLauncherSceneIdStart);
}

} // namespace

JsAppLauncher::JsAppLauncher() : App{js_app_launcher_scenes} {}

void JsAppLauncher::fail(JsAppLauncherError reason) {
    // Set before the scene changes, as the error scene is there to show it.
    error = reason;
    replace_scene(JsAppLauncherSceneIdError);
}

void JsAppLauncher::on_last_scene_left() {
    // Has to precede `stop`: the menu may start as soon as this app ends, and would resume the app
    // just left.
    apps_menu_forget_current_app();
    stop();
}

// A short press of Back gets through only if its press was seen here too. After press 7, short 7
// yields false, while a short 8 without its press yields true. This keeps a key held down while
// the launcher was starting from leaving it. The number is stored in the app, so it survives a
// change of scene.
JsAppLauncherScene::JsAppLauncherScene(JsAppLauncher& app) : AppScene{app} {
    on_input([&app](const InputEvent& event) {
        if (event.key != InputKeyBack || event.sequence_source != 0) return false;
        if (event.type == InputTypePress) {
            app.input_sequence_num = event.sequence_number;
            return true;
        }
        return event.type == InputTypeShort && event.sequence_number != app.input_sequence_num;
    });
}

int32_t js_app_launcher_app(void* argument) {
    std::string id = argument ? static_cast<const char*>(argument) : "";
    const bool resume = id.ends_with(kResumeMark);
    if (resume) id.pop_back();

    JsAppLauncher launcher;
    // Published before loading, so that a query or a stop finds the launcher in the meantime.
    vesk_record_create(kName, &launcher);
    // Declared after `launcher` and so destroyed before it: the record is gone before the object
    // is.
    const vesk::Finally withdraw{[] { vesk_record_destroy(kName); }};
    launcher.error = load(launcher, id);
    // Must follow `load`, as waiting threads read `js_app_info` from here on. It is opened after a
    // failure too, or they would wait for nothing.
    launcher.loaded.unlock();
    show_first_scene(launcher, resume);
    return launcher.run();
}

// Ok means that the desktop accepted the change, not that the app has loaded; the launcher finds
// that out later and shows its error scene.
JsAppLauncherStatus js_app_launcher_start(const char* app_id, JsAppLauncherStartMode mode) {
    vesk_check(app_id && mode <= JsAppLauncherStartModeResume);
    std::string argument = app_id;
    // Checked before the mark is added, so an id of the full length can still be resumed.
    if (argument.size() > kJsAppIdMaxLength) return JsAppLauncherStatusInvalidAppId;
    if (mode == JsAppLauncherStartModeResume) argument += kResumeMark;

    const vesk::Record<Loader> loader{"loader"};
    // A priority of 10 can still be replaced; 11 cannot.
    if (loader_get_priority(loader.get()) > kMaxReplaceablePriority) {
        return JsAppLauncherStatusLowPriority;
    }
    const vesk::Record<Desktop> desktop{RECORD_DESKTOP};
    return desktop_replace_current_app(desktop.get(), kName, argument.c_str())
               ? JsAppLauncherStatusOk
               : JsAppLauncherStatusTimeout;
}

JsAppLauncherStatus js_app_launcher_stop(JsAppLauncherStopMode mode) {
    const vesk::Record<JsAppLauncher> launcher{kName, kRecordTimeout};
    // The exchange lets one caller through; any further one is told that nothing is running.
    if (!launcher || launcher->is_stopping.exchange(true)) return JsAppLauncherStatusNotRunning;
    // Before `stop`, so that the menu finds the request when it takes over.
    if (mode == JsAppLauncherStopModeForget) apps_menu_forget_current_app();
    launcher->stop();
    return JsAppLauncherStatusOk;
}

JsAppLauncherStatus js_app_launcher_get_running_app_id(std::string* app_id) {
    // Cleared first, so the caller gets an empty id with any status but Ok.
    app_id->clear();
    const vesk::Record<JsAppLauncher> launcher{kName, kRecordTimeout};
    if (!launcher) return JsAppLauncherStatusNotRunning;
    // Until the launcher has read its app from the card. The web server asks, and a card that
    // stalls must not hold every client with it.
    if (!launcher->loaded.wait(kLoadTimeout)) return JsAppLauncherStatusTimeout;
    // A launcher that shows its load error, or is on its way out, does not count as running an
    // app.
    if (!launcher->js_app_info || launcher->is_stopping) return JsAppLauncherStatusNotRunning;
    *app_id = launcher->js_app_info->manifest.id;
    return JsAppLauncherStatusOk;
}
