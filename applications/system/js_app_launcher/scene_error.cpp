/*
 * Turns the launcher's error code into a status screen on both displays: a short text in front, a
 * title and a hint on the back. The code has to be in app.error before the scene is built. The
 * navigation bar is hidden for as long as the scene lives.
 */
#include "applications/system/js_app_launcher/js_app_launcher_i.h"

namespace {

/// From `JsAppLauncherErrorLoadFailed` on.
constexpr struct {
    const char* front_text;
    const char* back_title;
    const char* back_hint;
} js_app_launcher_error_descs[]{
    {"App loading failed,\nreinstall it.", "App loading failed", "Try to restart or reinstall it"},
    {"App incompatible,\nupdate firmware.", "App not compatible", "Update the firmware"},
    {"This app has\nno settings.", "No settings", "Add settings file to the app"},
    {"Settings file\nis invalid.", "Invalid settings", "Fix the app settings file"},
    {"Settings storage\nerror.", "Settings storage error", "Check the storage device"},
    {"Settings loading\nfailed.", "Settings loading failed", "Check the app settings file"},
    {"Syntax error,\ncheck script.", "Syntax error", "Check the app script file"},
    {"App crashed,\nsee device logs.", "App crashed", "See device logs"},
};
// Compares the count only: the codes 1 to 8 need eight rows, and their order must follow the enum
// by hand.
static_assert(std::size(js_app_launcher_error_descs) == JsAppLauncherErrorProgramCrashed);

struct JsAppLauncherSceneError : JsAppLauncherScene {
    explicit JsAppLauncherSceneError(JsAppLauncher& app) : JsAppLauncherScene{app} {
        // JsAppLauncherErrorNone is 0 and would give the index -1. JsAppLauncherErrorSyntaxError
        // is 7 and gives row 6.
        vesk_check(app.error != JsAppLauncherErrorNone);
        const auto& texts = js_app_launcher_error_descs[app.error - 1];
        const GuiLock lock;
        nav_bar_set_visible(app.nav_bar(), false);
        const Both<StatusView> views = show_status(*this, kErrorIcon, texts.front_text);
        status_view_set_primary_text(views.back, texts.back_title);
        status_view_set_auxiliary_text(views.back, texts.back_hint);
    }

    ~JsAppLauncherSceneError() override {
        const GuiLock lock;
        nav_bar_set_visible(app.nav_bar(), true);
    }
};

} // namespace

constinit const Scene js_app_launcher_scene_error = make_scene<JsAppLauncherSceneError>();
