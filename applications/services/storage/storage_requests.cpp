/// The requests on paths and on whole volumes. The public functions run on the client's thread,
/// the lambdas that they hand over on the storage thread.

#include "applications/services/storage/storage_ext.h"

namespace {

using Location = const StorageLocation&;

/// A folder with an open handle inside cannot be empty, but its removal is tried on a tree, which
/// must be refused before any of it is gone.
FS_Error remove_entry(Location location) {
    if (storage_tree_is_open(location)) return FSE_ALREADY_OPEN;
    // Refuses a read-only volume before FatFs is called, and stamps the others even if the removal
    // then fails.
    if (const FS_Error error = storage_begin_change(*location.volume)) return error;
    return storage_ext_parse_error(f_unlink(location.drive_path));
}

/// Nothing for a path that is not on a mounted volume.
std::optional<std::string> normal_form(Storage* storage, const char* path) {
    return storage_path_request(storage, path, AppFolder::AsItIs, [](Location location) {
        return location.error == FSE_OK ? std::optional{storage_normal_form(location)}
                                        : std::nullopt;
    });
}

// `change` gets the volume whatever its status; only the read-only flag can refuse it. The
// timestamp is set after the change, and also when it failed, since a failed attempt may have
// altered something.
FS_Error change_volume(StorageData& volume, FS_Error (*change)(StorageData&)) {
    if (volume.read_only) return FSE_DENIED;
    const FS_Error error = change(volume);
    storage_data_timestamp(volume);
    return error;
}

/// For the changes that make a volume usable, and so cannot ask that it is mounted.
FS_Error change_any_volume(Storage* storage, const char* path, FS_Error (*change)(StorageData&)) {
    return storage_path_request(storage, path, AppFolder::AsItIs, [&](Location location) {
        // `FSE_NOT_READY` in `location.error` is deliberately passed over; only a path on no
        // volume at all is refused.
        return location.volume ? change_volume(*location.volume, change) : FSE_INVALID_NAME;
    });
}

} // namespace

FS_Error storage_common_stat(Storage* storage, const char* path, FileInfo* info) {
    return storage_mounted_request(storage, path, [&](Location location) {
        FILINFO entry{};
        const FRESULT result = f_stat(location.drive_path, &entry);
        // On failure the client gets the conversion of a zeroed entry, not leftovers from the
        // stack. A null `info` turns the request into a mere test for existence.
        if (info) *info = storage_ext_file_info(entry);
        return storage_ext_parse_error(result);
    });
}

FS_Error storage_common_remove(Storage* storage, const char* path) {
    return storage_mounted_request(storage, path, remove_entry);
}

FS_Error storage_common_mkdir(Storage* storage, const char* path) {
    const auto make_folder = [](Location location) {
        if (const FS_Error error = storage_begin_change(*location.volume)) return error;
        return storage_ext_parse_error(f_mkdir(location.drive_path));
    };
    // With `Create`, an app can make "/data/x" as its first request: its own data folder, the
    // parent, is made on the way.
    return storage_mounted_request(storage, path, make_folder, AppFolder::Create);
}

FS_Error storage_common_replace(Storage* storage, const char* path, const char* target) {
    vesk_check(target);
    // Has to be read here, on the client's thread; inside the lambda the current thread is the
    // storage thread, and an alias in `target` would lead to the wrong app.
    const VeskThreadId caller = vesk_thread_get_current_id();
    return storage_mounted_request(storage, path, [&](Location from) {
        // Mode 0 never counts as reading, so even a reader of the source blocks the move.
        if (storage_path_already_open(from, 0)) return FSE_ALREADY_OPEN;
        // The source must be known to exist before the target is removed, or a mistyped source
        // would cost the client the target.
        if (const FRESULT result = f_stat(from.drive_path, nullptr)) {
            return storage_ext_parse_error(result);
        }
        // The lookup of the target reuses the buffer behind `from.drive_path`, so the source's
        // drive path is copied first. For the same reason the target's alias is resolved in a
        // string of its own: `from.path` still points into `path_aliased`.
        const std::string from_drive_path = from.drive_path;
        std::string target_path = target;
        storage_process_alias(*storage, target_path, caller, AppFolder::AsItIs);

        Location to = storage_get_data(*storage, target_path);
        // Also catches a target on no volume, whose pointer is null. A rename cannot carry data
        // from one volume to another.
        if (to.volume != from.volume) return FSE_INVALID_NAME;
        // Must come before the removal, which would otherwise delete the source itself. Spellings
        // that differ only in case count as the same, so such a rename succeeds without changing
        // anything.
        if (storage_normal_form(from) == storage_normal_form(to)) return FSE_OK;
        // A missing target is the ordinary case. The removal also checks the read-only flag and
        // sets the timestamp, which covers the rename below.
        if (const FS_Error error = remove_entry(to); error && error != FSE_NOT_EXIST) return error;
        return storage_ext_parse_error(f_rename(from_drive_path.c_str(), to.drive_path));
    });
}

FS_Error storage_common_timestamp(Storage* storage, const char* path, uint32_t* timestamp) {
    vesk_check(timestamp);
    return storage_mounted_request(storage, path, [&](Location location) {
        *timestamp = location.volume->timestamp;
        return FSE_OK;
    });
}

FS_Error storage_common_fs_info(Storage* storage, const char* path, uint64_t* total, uint64_t* free,
                                bool* is_read_only) {
    vesk_check(is_read_only);
    return storage_mounted_request(storage, path, [&](Location location) {
        *is_read_only = location.volume->read_only;
        return storage_ext_space(*location.volume, total, free);
    });
}

void storage_common_resolve_path_and_ensure_app_directory(Storage* storage, std::string* path) {
    vesk_check(path);
    // The string is written on the storage thread while its owner waits. The path is handed back
    // whatever the location's error, so a client gets the resolved path even if the volume is not
    // mounted.
    storage_path_request(storage, path->c_str(), AppFolder::Create,
                         [&](Location location) { *path = location.path; });
}

bool storage_common_equivalent_path(Storage* storage, const char* path1, const char* path2) {
    const auto first = normal_form(storage, path1);
    // Without the test of `first`, two paths that both lead nowhere would compare as equal,
    // nothing being equal to nothing.
    return first && first == normal_form(storage, path2);
}

bool storage_common_contains_path(Storage* storage, const char* parent, const char* path) {
    const auto outer = normal_form(storage, parent);
    const auto inner = normal_form(storage, path);
    // "EXT/A/" starts "EXT/A/B/" but not "EXT/AB/". A path also contains itself.
    return outer && inner && inner->starts_with(*outer);
}

FS_Error storage_sd_status(Storage* storage, const char* path) {
    return storage_mounted_request(storage, path, [](Location) { return FSE_OK; });
}

FS_Error storage_sd_info(Storage* storage, const char* path, SDInfo* info) {
    vesk_check(info);
    return storage_mounted_request(storage, path, [&](Location location) {
        const FS_Error error = storage_ext_info(*location.volume, *info);
        storage_data_timestamp(*location.volume);
        return error;
    });
}

FS_Error storage_sd_mount(Storage* storage, const char* path) {
    return change_any_volume(storage, path, storage_ext_mount);
}

FS_Error storage_sd_unmount(Storage* storage, const char* path) {
    // Unlike mounting and formatting, this demands a mounted volume, and otherwise answers with
    // the location's error.
    return storage_mounted_request(storage, path, [](Location location) {
        return change_volume(*location.volume, storage_ext_unmount);
    });
}

FS_Error storage_sd_format(Storage* storage, const char* path) {
    return change_any_volume(storage, path, storage_ext_format);
}

FS_Error storage_sd_make_filesystem(Storage* storage, const char* path) {
    return storage_path_request(storage, path, AppFolder::AsItIs, [&](Location location) {
        // "/" lies on no volume, so its location carries an error and the mounted variant of the
        // request could not be used.
        if (location.path != "/") return FSE_INVALID_NAME;
        // New partitions affect every volume, so a single read-only one is enough to refuse, and
        // this is settled before anything is written.
        for (const StorageData& volume : storage->storage) {
            if (volume.read_only) return FSE_DENIED;
        }
        const FS_Error error = storage_ext_mk_partititons();
        for (StorageData& volume : storage->storage) storage_data_timestamp(volume);
        return error;
    });
}

void storage_backup_set_readonly(Storage* storage, bool readonly) {
    vesk_check(storage);
    // Goes through the queue, so the flag cannot flip between another request's check and its
    // write.
    storage->calls.call([&] { storage->storage[ST_BKP].read_only = readonly; });
}
