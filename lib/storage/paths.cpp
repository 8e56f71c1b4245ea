/// Testing, creating and removing paths, built on the basic requests.

#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"

namespace {

/// Removes the folder's files up to its first subfolder. Answers that one's name, or an empty name
/// when there is none; on an error sets `error` and answers nothing.
std::optional<std::string> remove_files_until_folder(Storage* storage, const std::string& folder,
                                                     FS_Error& error) {
    ScopedDir dir{storage, folder.c_str()};
    while (const auto entry = dir.next()) {
        if (entry->is_dir()) return entry->name;
        error = storage_common_remove(storage, (folder + '/' + entry->name).c_str());
        if (error != FSE_OK) return std::nullopt;
    }
    error = dir.error();
    return error == FSE_OK ? std::optional<std::string>{""} : std::nullopt;
}

} // namespace

bool storage_common_exists(Storage* storage, const char* path) {
    return storage_common_stat(storage, path, nullptr) == FSE_OK;
}

bool storage_file_exists(Storage* storage, const char* path) {
    FileInfo info;
    return storage_common_stat(storage, path, &info) == FSE_OK && !file_info_is_dir(&info);
}

bool storage_dir_exists(Storage* storage, const char* path) {
    FileInfo info;
    return storage_common_stat(storage, path, &info) == FSE_OK && file_info_is_dir(&info);
}

bool storage_simply_remove(Storage* storage, const char* path) {
    const FS_Error error = storage_common_remove(storage, path);
    return error == FSE_OK || error == FSE_NOT_EXIST;
}

FS_Error storage_common_remove_recursive(Storage* storage, const char* path) {
    FS_Error error = storage_common_remove(storage, path);
    if (error == FSE_OK || error == FSE_NOT_EXIST) return FSE_OK;
    // A folder that is not empty is denied, and the root of a volume has no name to remove. Any
    // other answer concerns the whole tree, an open handle in it above all, and so it is given
    // before anything is removed.
    if (error != FSE_DENIED && error != FSE_INVALID_NAME) return error;

    // No recursion and one open folder at a time, so that any depth fits a small stack.
    std::string folder = path;
    while (const auto subfolder = remove_files_until_folder(storage, folder, error)) {
        if (!subfolder->empty()) {
            folder += '/' + *subfolder;
        } else if (error = storage_common_remove(storage, folder.c_str()); error != FSE_OK) {
            return error;
        } else if (folder == path) {
            return FSE_OK;
        } else {
            folder.erase(folder.rfind('/'));
        }
    }
    return error;
}

bool storage_simply_remove_recursive(Storage* storage, const char* path) {
    return storage_common_remove_recursive(storage, path) == FSE_OK;
}

bool storage_simply_mkdir(Storage* storage, const char* path) {
    const FS_Error error = storage_common_mkdir(storage, path);
    return error == FSE_OK || error == FSE_EXIST;
}

bool storage_simply_mkpath(Storage* storage, const char* path) {
    if (storage_simply_mkdir(storage, path)) return true;
    const std::string whole = path;
    for (size_t end = whole.find('/', 1); end != whole.npos; end = whole.find('/', end + 1)) {
        if (!storage_simply_mkdir(storage, whole.substr(0, end).c_str())) return false;
    }
    return storage_simply_mkdir(storage, path);
}

void storage_get_next_filename(Storage* storage, const char* dir, const char* name,
                               const char* extension, std::string* next_name, uint8_t max_length) {
    const auto is_taken = [&](const std::string& stem) {
        const std::string path = vesk::format("%s/%s%s", dir, stem.c_str(), extension);
        return storage_common_exists(storage, path.c_str());
    };
    std::string candidate = name;
    if (candidate.size() < max_length) {
        for (int number = 1; is_taken(candidate); ++number) {
            candidate = vesk::format("%s%d", name, number);
        }
    }
    *next_name = std::move(candidate);
}
