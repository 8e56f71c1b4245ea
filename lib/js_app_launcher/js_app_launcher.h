/// The foreground app in which one JavaScript app is started, set up and run: the part that other
/// apps and services call, implemented by applications/system/js_app_launcher. Any thread but the
/// launcher's own may call these functions.
#pragma once

#include <cstdint>
#include <string>

enum JsAppLauncherStartMode : uint8_t {
    JsAppLauncherStartModeShowMenu, ///< Offers "Start" and "Setup".
    JsAppLauncherStartModeResume,   ///< Runs the script at once.
};

enum JsAppLauncherStopMode : uint8_t {
    JsAppLauncherStopModeNormal,
    JsAppLauncherStopModeForget, ///< The apps menu will not resume the app.
};

enum JsAppLauncherStatus : uint8_t {
    JsAppLauncherStatusOk,
    JsAppLauncherStatusTimeout,
    JsAppLauncherStatusNotRunning,
    JsAppLauncherStatusInvalidAppId,
    JsAppLauncherStatusLowPriority, ///< The foreground app must not be disturbed.
};

/// `argument` is the app id, with a "+" behind it for Resume.
int32_t js_app_launcher_app(void* argument);

/// Asks the desktop for the launcher and returns; the app is only looked at when that starts.
JsAppLauncherStatus js_app_launcher_start(const char* app_id, JsAppLauncherStartMode mode);

// These two wait up to 50 ms for a launcher to be there. One that has been told to stop counts as
// NotRunning, although it may take a moment to end its script. Asking for the id also waits up to
// 1 s for the launcher to have read its app, and answers Timeout after that.

JsAppLauncherStatus js_app_launcher_stop(JsAppLauncherStopMode mode);
JsAppLauncherStatus js_app_launcher_get_running_app_id(std::string* app_id);
