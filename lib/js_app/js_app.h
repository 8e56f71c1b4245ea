/// JavaScript apps on the card: the manifest, the app folder and the registry of installed apps.
/// See docs/javascript-apps.md. Any thread; whatever takes a path or an id blocks on the storage.
#pragma once

#include "lib/toolbox/semver.h"

#include <functional>
#include <optional>

inline constexpr size_t kJsAppIdMaxLength = 32;
/// Holds a folder for each installed app, named after its id.
inline constexpr char kJsAppsFolder[] = "/ext/user_assets";
/// Holds what apps keep between runs, which an upgrade leaves alone.
inline constexpr char kJsAppDataFolder[] = "/ext/apps_data/jsrunner";
inline constexpr char kJsAppDefaultFrontIcon[] =
    "/ext/apps_assets/shared/images/unknown_app_front_8x8.image";
inline constexpr char kJsAppDefaultBackIcon[] =
    "/ext/apps_assets/shared/images/unknown_app_back_11x11.image";

struct JsAppManifestInfo {
    std::string id;
    std::string name;
    std::string description;
    std::string author;
    SemVer version;
    SemVer api_version;     ///< Of the HTTP API that the app was written for.
    uint32_t heap_size = 0; ///< Bytes.
    bool is_debug = false;
};

struct JsAppIconPath {
    std::string front;
    std::string back;
};

struct JsAppPathInfo {
    std::string entry;
    JsAppIconPath icon; ///< The app's own, or the default ones.
};

struct JsAppInfo {
    JsAppManifestInfo manifest;
    JsAppPathInfo path;
};

/// 1 to 32 letters, digits, '_', '-' and, except in the first place, '.'.
bool js_app_is_valid_id(std::string_view id);

/// Logs why, when it gives nothing.
std::optional<JsAppManifestInfo> js_app_manifest_load_from_file(const std::string& path);

/// Nothing unless the folder has a valid manifest, is named after its id and has the entry module.
std::optional<JsAppInfo> js_app_load_from_directory(const std::string& dir_path);

/// Answers whether to go on.
using JsAppVisitor = std::function<bool(const JsAppInfo& info)>;
/// Visits the apps whose folders lie directly in `path`. False if that cannot be opened.
bool js_app_list_directory(const char* path, const JsAppVisitor& visit);

enum JsAppRegistryAppUninstallResult : uint8_t {
    JsAppRegistryAppUninstallResultOk,
    JsAppRegistryAppUninstallResultNotFound,
    JsAppRegistryAppUninstallResultStorageError,
};

using JsAppRegistryListCallback = std::function<void(const JsAppInfo& info)>;

/// Reports every valid app, in the order of the card. `callback` must not list the apps itself.
void js_app_registry_list_apps(const JsAppRegistryListCallback& callback);
/// Where the app is or would be installed; nothing for an invalid id.
std::optional<std::string> js_app_registry_get_app_path(std::string_view id);
std::optional<JsAppInfo> js_app_registry_get_app(std::string_view id);
/// Leaves the app's data, and any folder that is not a valid app.
JsAppRegistryAppUninstallResult js_app_registry_uninstall_app(std::string_view id);
