#pragma once

#include "applications/app_frame/app_frame.h"
#include "lib/js_app/js_app.h"
#include "lib/js_app/js_app_settings_storage.h"
#include "lib/js_app_launcher/js_app_launcher.h"

#include <atomic>

enum : uint32_t {
    JsAppLauncherSceneIdStart,
    JsAppLauncherSceneIdRun,
    JsAppLauncherSceneIdSetup,
    JsAppLauncherSceneIdError,
};

enum JsAppLauncherError : uint8_t {
    JsAppLauncherErrorNone,
    JsAppLauncherErrorLoadFailed,
    JsAppLauncherErrorApiVersionMismatch,
    JsAppLauncherErrorSettingsSchemaMissing,
    JsAppLauncherErrorSettingsSchemaInvalid,
    JsAppLauncherErrorSettingsStorageFailure,
    JsAppLauncherErrorSettingsLoadFailed,
    JsAppLauncherErrorSyntaxError,
    JsAppLauncherErrorProgramCrashed,
};

/// Also the object of the record. Other threads wait for `loaded`, after which `js_app_info` does
/// not change; they never wait for the launcher's loop, which may itself be waiting for a script.
struct JsAppLauncher : App {
    JsAppLauncher();

    /// Puts the error scene in the place of the current one.
    void fail(JsAppLauncherError reason);

    VeskApiLock loaded;
    std::atomic<bool> is_stopping = false;
    std::optional<JsAppInfo> js_app_info;
    JsAppSettingsStoragePtr settings_storage; ///< Null for an app without settings.
    JsAppLauncherError error = JsAppLauncherErrorNone;
    uint32_t input_sequence_num = UINT32_MAX; ///< Of the last press of Back; the GUI thread's.

private:
    void on_last_scene_left() override;
};

/// Ignores a Back key that went down before the launcher was there.
struct JsAppLauncherScene : AppScene<JsAppLauncher> {
    explicit JsAppLauncherScene(JsAppLauncher& app);
};

extern const Scene js_app_launcher_scene_start;
extern const Scene js_app_launcher_scene_run;
extern const Scene js_app_launcher_scene_setup;
extern const Scene js_app_launcher_scene_error;
