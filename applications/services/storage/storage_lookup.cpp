/// From a client's path to a volume and a drive path.

#include "applications/services/storage/storage_i.h"

#include <algorithm>

namespace {

constexpr std::string_view kDataAlias = "/data";
constexpr std::string_view kAssetsAlias = "/assets";
constexpr char kAppsData[] = "/ext/apps_data";
constexpr char kAppsAssets[] = "/ext/apps_assets";

// Runs in the middle of a lookup, so the lookups here overwrite `path_storage`; the request itself
// must look its own path up afterwards, as `storage_path_request` does. An unmounted volume or an
// existing folder ends it early, without a new timestamp.
void create_app_folder(Storage& storage, const std::string& folder) {
    const StorageLocation location = storage_get_data(storage, folder);
    if (location.error != FSE_OK || f_stat(location.drive_path, nullptr) == FR_OK) return;
    // If this fails, so will the request, and with the better error.
    storage_data_timestamp(*location.volume);
    // `f_mkdir` makes one level only, so the parent comes first; if it exists already, the error
    // is ignored. Each path is looked up right before its use, because both share one buffer.
    f_mkdir(storage_get_data(storage, kAppsData).drive_path);
    f_mkdir(storage_get_data(storage, folder).drive_path);
}

// Swaps the volume's name for FatFs's drive path: of "/ext/a", the "/a" is kept and appended. The
// result lives in the shared `path_storage` and is overwritten by the next call.
const char* cstr_storage_path(Storage& storage, const StorageData& volume, std::string_view path) {
    storage.path_storage = volume.data.path;
    storage.path_storage += path.substr(STORAGE_VOLUME_NAME_LENGTH);
    return storage.path_storage.c_str();
}

/// The name of the folder's entry that has this short alias, or `name` itself if there is none.
std::string long_name(const std::string& drive_folder, std::string_view name) {
    DIR dir;
    if (f_opendir(&dir, drive_folder.c_str()) != FR_OK) return std::string{name};
    const std::string alias = storage_path_normalize(name);
    FILINFO entry;
    bool is_found = false;
    while (!is_found && f_readdir(&dir, &entry) == FR_OK && entry.fname[0] != '\0') {
        // Both sides are normalized, so the case of the client's spelling does not matter. An
        // entry without a short alias has an empty `altname`.
        is_found = storage_path_normalize(entry.altname) == alias;
    }
    f_closedir(&dir);
    return std::string{is_found ? entry.fname : name};
}

} // namespace

void storage_process_alias(Storage& storage, std::string& path, VeskThreadId thread_id,
                           AppFolder folder) {
    const bool is_data = path.starts_with(kDataAlias);
    if (!is_data && !path.starts_with(kAssetsAlias)) return;

    const std::string app_folder =
        std::string{is_data ? kAppsData : kAppsAssets} + '/' + vesk_thread_get_appid(thread_id);
    // For an app whose id is "x", "/data/a.txt" becomes "/ext/apps_data/x/a.txt". Only the data
    // folder is ever created here, not the one for assets.
    path.replace(0, (is_data ? kDataAlias : kAssetsAlias).size(), app_folder);
    if (is_data && folder == AppFolder::Create) create_app_folder(storage, app_folder);
}

StorageLocation storage_get_data(Storage& storage, std::string_view path) {
    const StorageType type = storage_get_type_by_path(path);
    if (type == ST_MAX || !storage_path_names_fit(path)) {
        return {FSE_INVALID_NAME, nullptr, path, nullptr};
    }
    // An unmounted volume is still returned, along with the error, since mounting and formatting
    // have to reach it.
    StorageData& volume = storage.storage[type];
    return {volume.status == StorageStatusOK ? FSE_OK : FSE_NOT_READY, &volume, path,
            cstr_storage_path(storage, volume, path)};
}

std::string storage_normal_form(const StorageLocation& location) {
    // An alias looks like LONGNA~1.TXT, and exFAT has none.
    const SDData& volume = location.volume->data;
    if (volume.fs.fs_type == FS_EXFAT || location.path.find('~') == std::string_view::npos) {
        return storage_path_normalize(location.path);
    }
    std::string_view rest = location.path;
    const std::string root{storage_path_take_name(rest)};
    std::string below_root;
    // Resolves one name at a time, because each folder must be opened under the names found so
    // far. This builds its own strings and leaves `path_storage` alone, so the location's drive
    // path remains valid for the caller.
    for (std::string_view name; !(name = storage_path_take_name(rest)).empty();) {
        below_root += '/' + long_name(volume.path + below_root, name);
    }
    return storage_path_normalize(root + below_root);
}

bool storage_tree_is_open(const StorageLocation& location) {
    // A normal form ends in "/", so it is no prefix of a neighbour's that merely begins alike.
    const std::string tree = storage_normal_form(location);
    return std::ranges::any_of(location.volume->files, [&](const StorageFile& entry) {
        return entry.path.starts_with(tree);
    });
}

bool storage_path_already_open(const StorageLocation& location, uint8_t access_mode) {
    // The opener affects only the length of the wait, not whether there is one, so null will do
    // here.
    return storage_path_patience(location, access_mode, nullptr).has_value();
}

std::optional<VeskWait> storage_path_patience(const StorageLocation& location, uint8_t access_mode,
                                              VeskThreadId opener) {
    constexpr VeskWait kTransferPatienceMs = 1000;
    const std::string path = storage_normal_form(location);
    std::optional<VeskWait> patience;
    for (const StorageFile& entry : location.volume->files) {
        const bool both_read = entry.access_mode == FSAM_READ && access_mode == FSAM_READ;
        // A folder's mode is 0, which is not `FSAM_READ`, so two handles on one folder do
        // conflict. So do a reader and a handle open for both reading and writing.
        if (entry.path != path || both_read) continue;
        // A thread that waited for its own handle could never get to close it, so this outranks
        // whatever the other handles allow.
        if (entry.opener == opener) return 0;
        // One transfer among the blocking handles limits the wait to 1000 ms, whether it comes
        // before or after an ordinary one in the list.
        if (entry.is_transfer) patience = kTransferPatienceMs;
        if (!patience) patience = VeskWaitForever;
    }
    return patience;
}
