/// Copying and moving, on the caller's thread.

#include "lib/storage/dir_walk.h"
#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kCopyBufferSize = 16 * 1024;

FS_Error copy_content(ScopedFile& source, ScopedFile& target) {
    std::vector<uint8_t> buffer(kCopyBufferSize);
    for (;;) {
        const size_t count = source.read(buffer);
        if (source.error() != FSE_OK) return source.error();
        if (count == 0) {
            target.close();
            return target.error();
        }
        if (!target.write(buffer.data(), count)) return target.error();
    }
}

FS_Error copy_file(Storage* storage, const char* old_path, const char* new_path) {
    // The target may be the source, and opening that twice would wait for ever.
    if (storage_common_exists(storage, new_path)) return FSE_EXIST;
    ScopedFile source{storage, old_path};
    if (!source) return source.error();
    ScopedFile target{storage, new_path, FSAM_WRITE, FSOM_CREATE_NEW};
    if (!target) return target.error();
    const FS_Error error = copy_content(source, target);
    if (error != FSE_OK) {
        target.close();
        storage_common_remove(storage, new_path);
    }
    return error;
}

FS_Error copy_entries(Storage* storage, const char* old_path, const char* new_path) {
    const DirWalkPtr walk{dir_walk_alloc(storage)};
    if (!dir_walk_open(walk.get(), old_path)) return dir_walk_get_error(walk.get());
    std::string source;
    FileInfo info;
    DirWalkResult step;
    while ((step = dir_walk_read(walk.get(), &source, &info)) == DirWalkOK) {
        const std::string target = new_path + source.substr(std::strlen(old_path));
        const FS_Error error = file_info_is_dir(&info)
                                   ? storage_common_mkdir(storage, target.c_str())
                                   : copy_file(storage, source.c_str(), target.c_str());
        if (error != FSE_OK) return error;
    }
    return step == DirWalkLast ? FSE_OK : dir_walk_get_error(walk.get());
}

FS_Error storage_copy_recursive(Storage* storage, const char* old_path, const char* new_path) {
    // A copy inside its own source would never end.
    if (storage_common_contains_path(storage, old_path, new_path)) {
        const bool onto_itself = storage_common_equivalent_path(storage, old_path, new_path);
        return onto_itself ? FSE_EXIST : FSE_INVALID_NAME;
    }
    if (const FS_Error error = storage_common_mkdir(storage, new_path); error != FSE_OK) {
        return error;
    }
    const FS_Error error = copy_entries(storage, old_path, new_path);
    if (error != FSE_OK) storage_simply_remove_recursive(storage, new_path);
    return error;
}

/// The old target stays until a complete copy lies beside it.
FS_Error copy_over_file(Storage* storage, const char* old_path, const char* new_path) {
    std::string folder = new_path;
    storage_common_resolve_path_and_ensure_app_directory(storage, &folder);
    folder.erase(folder.find_last_of("/\\", folder.find_last_not_of("/\\")));

    std::string spare;
    FS_Error error = FSE_EXIST;
    for (unsigned number = 0; error == FSE_EXIST; ++number) {
        spare = vesk::format("%s/.moving%u", folder.c_str(), number);
        error = copy_file(storage, old_path, spare.c_str());
    }
    if (error != FSE_OK) return error;
    error = storage_common_replace(storage, spare.c_str(), new_path);
    if (error != FSE_OK) storage_common_remove(storage, spare.c_str());
    return error;
}

} // namespace

FS_Error storage_common_copy(Storage* storage, const char* old_path, const char* new_path) {
    FileInfo info;
    if (const FS_Error error = storage_common_stat(storage, old_path, &info); error != FSE_OK) {
        return error;
    }
    return file_info_is_dir(&info) ? storage_copy_recursive(storage, old_path, new_path)
                                   : copy_file(storage, old_path, new_path);
}

FS_Error storage_common_rename(Storage* storage, const char* old_path, const char* new_path) {
    FileInfo info;
    if (storage_common_stat(storage, old_path, &info) != FSE_OK) return FSE_INVALID_NAME;
    const bool is_folder = file_info_is_dir(&info);
    if (storage_common_equivalent_path(storage, old_path, new_path)) {
        return is_folder ? FSE_INVALID_NAME : FSE_OK;
    }
    const bool replaces_file = storage_file_exists(storage, new_path);
    if (replaces_file && is_folder) return FSE_INVALID_NAME;
    const FS_Error error = replaces_file ? copy_over_file(storage, old_path, new_path)
                                         : storage_common_copy(storage, old_path, new_path);
    if (error != FSE_OK) return error;
    return storage_simply_remove_recursive(storage, old_path) ? FSE_OK : FSE_INTERNAL;
}
