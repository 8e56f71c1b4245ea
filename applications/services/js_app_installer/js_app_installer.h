/// Installs an uploaded app package in two steps, so that the client can show what will be
/// replaced (record "js_app_installer"). Any thread; both calls block until the work is done.
#pragma once

#include "lib/js_app/js_app.h"

struct JsAppInstaller;

inline constexpr char RECORD_JS_APP_INSTALLER[] = "js_app_installer";
/// Where the caller puts the package: a tar archive, plain, gzip or heatshrink.
inline constexpr char kJsAppInstallerPackagePath[] = "/ext/apps_data/js_app_installer/app.tgz";

enum JsAppInstallerError : uint8_t {
    JsAppInstallerErrorNone,
    JsAppInstallerErrorUnpack,
    JsAppInstallerErrorManifest, ///< The package holds no valid app.
    JsAppInstallerErrorApiVersion,
    JsAppInstallerErrorInstall,
    JsAppInstallerErrorMax,
};

struct JsAppInstallerStageResult {
    JsAppInstallerError error = JsAppInstallerErrorNone;
    uint32_t install_key = 0;
    std::optional<JsAppInfo> staged_app;    ///< Present unless there is an error.
    std::optional<JsAppInfo> installed_app; ///< The app of the same id, if there is one.
};

int32_t js_app_installer_app(void* context);

/// Unpacks and checks the package, in place of whatever was staged before.
JsAppInstallerStageResult js_app_installer_stage(JsAppInstaller* installer);

/// The key is good for one attempt. One that fails leaves the installed apps as they were.
JsAppInstallerError js_app_installer_install(JsAppInstaller* installer, uint32_t install_key);
