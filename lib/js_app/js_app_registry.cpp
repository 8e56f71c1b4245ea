#include "lib/js_app/js_app.h"

#include "lib/storage/scoped_file.h"
#include "lib/toolbox/path.h"
#include "lib/vesk/vesk.h"

namespace {

constexpr char TAG[] = "JsAppRegistry";

} // namespace

std::optional<JsAppInfo> js_app_load_from_directory(const std::string& dir_path) {
    auto manifest = js_app_manifest_load_from_file(path_concat(dir_path, "appmeta/manifest.json"));
    if (!manifest || manifest->id != path_extract_basename(dir_path)) return std::nullopt;

    const vesk::Record<Storage> storage{RECORD_STORAGE};
    const auto find = [&](const char* name, const char* otherwise) -> std::string {
        const std::string path = path_concat(dir_path, name);
        return storage_file_exists(storage.get(), path.c_str()) ? path : otherwise;
    };
    std::string entry = find("scripts/main.js", "");
    if (entry.empty()) return std::nullopt;
    return JsAppInfo{std::move(*manifest),
                     {std::move(entry),
                      {find("appmeta/icon_front_8x8.png", kJsAppDefaultFrontIcon),
                       find("appmeta/icon_back_11x11.png", kJsAppDefaultBackIcon)}}};
}

bool js_app_list_directory(const char* path, const JsAppVisitor& visit) {
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    ScopedDir folder{storage.get(), path};
    if (!folder) return false;
    while (const std::optional<DirEntry> entry = folder.next()) {
        if (!entry->is_dir()) continue;
        const auto app = js_app_load_from_directory(path_concat(path, entry->name));
        if (app && !visit(*app)) break;
    }
    return true;
}

void js_app_registry_list_apps(const JsAppRegistryListCallback& callback) {
    js_app_list_directory(kJsAppsFolder, [&](const JsAppInfo& info) {
        callback(info);
        return true;
    });
}

std::optional<std::string> js_app_registry_get_app_path(std::string_view id) {
    if (!js_app_is_valid_id(id)) return std::nullopt;
    return path_concat(kJsAppsFolder, id);
}

std::optional<JsAppInfo> js_app_registry_get_app(std::string_view id) {
    const std::optional<std::string> path = js_app_registry_get_app_path(id);
    return path ? js_app_load_from_directory(*path) : std::nullopt;
}

JsAppRegistryAppUninstallResult js_app_registry_uninstall_app(std::string_view id) {
    if (!js_app_registry_get_app(id)) return JsAppRegistryAppUninstallResultNotFound;
    const std::string path = *js_app_registry_get_app_path(id);
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    if (!storage_simply_remove_recursive(storage.get(), path.c_str())) {
        VESK_LOG_E(TAG, "Cannot delete directory %s", path.c_str());
        return JsAppRegistryAppUninstallResultStorageError;
    }
    return JsAppRegistryAppUninstallResultOk;
}
