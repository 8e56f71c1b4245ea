/// From a client's path to a volume and a drive path.

#include <algorithm>

#include "applications/services/storage/storage_i.h"

namespace {

constexpr std::string_view kDataAlias = "/data";
constexpr std::string_view kAssetsAlias = "/assets";
constexpr char kAppsData[] = "/ext/apps_data";
constexpr char kAppsAssets[] = "/ext/apps_assets";

void create_app_folder(Storage& storage, const std::string& folder) {
    const StorageLocation location = storage_get_data(storage, folder);
    if (location.error != FSE_OK || f_stat(location.drive_path, nullptr) == FR_OK) return;
    // If this fails, so will the request, and with the better error.
    storage_data_timestamp(*location.volume);
    f_mkdir(storage_get_data(storage, kAppsData).drive_path);
    f_mkdir(storage_get_data(storage, folder).drive_path);
}

const char* cstr_storage_path(Storage& storage, const StorageData& volume, std::string_view path) {
    storage.path_storage = volume.data.path;
    storage.path_storage += path.substr(STORAGE_VOLUME_NAME_LENGTH);
    return storage.path_storage.c_str();
}

} // namespace

void storage_process_alias(Storage& storage, std::string& path, VeskThreadId thread_id,
                           AppFolder folder) {
    const bool is_data = path.starts_with(kDataAlias);
    if (!is_data && !path.starts_with(kAssetsAlias)) return;

    const std::string app_folder =
        std::string{is_data ? kAppsData : kAppsAssets} + '/' + vesk_thread_get_appid(thread_id);
    path.replace(0, (is_data ? kDataAlias : kAssetsAlias).size(), app_folder);
    if (is_data && folder == AppFolder::Create) create_app_folder(storage, app_folder);
}

StorageLocation storage_get_data(Storage& storage, std::string_view path) {
    const StorageType type = storage_get_type_by_path(path);
    if (type == ST_MAX || !storage_path_names_fit(path)) {
        return {FSE_INVALID_NAME, nullptr, path, nullptr};
    }
    StorageData& volume = storage.storage[type];
    return {volume.status == StorageStatusOK ? FSE_OK : FSE_NOT_READY, &volume, path,
            cstr_storage_path(storage, volume, path)};
}

bool storage_path_already_open(const StorageLocation& location, uint8_t access_mode,
                               VeskThreadId opener) {
    const std::string path = storage_path_normalize(location.path);
    const auto& files = location.volume->files;
    return std::any_of(files.begin(), files.end(), [&](const StorageFile& entry) {
        return entry.path == path && (!opener || entry.opener == opener) &&
               (entry.access_mode != FSAM_READ || access_mode != FSAM_READ);
    });
}
