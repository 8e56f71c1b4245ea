#include "lib/storage/dir_walk.h"

#include <vector>

struct DirWalk {
    vesk::Owned<File, storage_file_free> file;
    /// The folder that is open, and how many of its entries have been read.
    std::string path{};
    uint32_t current_index = 0;
    /// That count for each folder above it.
    std::vector<uint32_t> index_list{};
    bool recursive = true;
    DirWalkFilterCb filter_cb{};
};

namespace {

void close_folder(DirWalk& walk) {
    if (storage_file_is_open(walk.file.get())) storage_dir_close(walk.file.get());
    walk.current_index = 0;
}

bool open_folder(DirWalk& walk, uint32_t entries_to_skip) {
    close_folder(walk);
    if (!storage_dir_open(walk.file.get(), walk.path.c_str())) return false;
    for (; walk.current_index < entries_to_skip; ++walk.current_index) {
        if (!storage_dir_read(walk.file.get(), nullptr, nullptr, 0)) return false;
    }
    return true;
}

bool descend(DirWalk& walk, const std::string& folder) {
    walk.index_list.push_back(walk.current_index);
    walk.path = folder;
    return open_folder(walk, 0);
}

bool ascend(DirWalk& walk) {
    const uint32_t entries_read = walk.index_list.back();
    walk.index_list.pop_back();
    walk.path.erase(walk.path.rfind('/'));
    return open_folder(walk, entries_read);
}

} // namespace

DirWalk* dir_walk_alloc(Storage* storage) {
    vesk_check(storage);
    return new DirWalk{vesk::Owned<File, storage_file_free>{storage_file_alloc(storage)}};
}

void dir_walk_free(DirWalk* walk) {
    vesk_check(walk);
    delete walk;
}

void dir_walk_set_recursive(DirWalk* walk, bool recursive) {
    walk->recursive = recursive;
}

void dir_walk_set_filter_cb(DirWalk* walk, DirWalkFilterCb callback) {
    walk->filter_cb = std::move(callback);
}

bool dir_walk_is_dir_callback(const char*, FileInfo* info) {
    return file_info_is_dir(info);
}

bool dir_walk_open(DirWalk* walk, const char* path) {
    walk->index_list.clear();
    walk->path = path;
    return open_folder(*walk, 0);
}

DirWalkResult dir_walk_read(DirWalk* walk, std::string* return_path, FileInfo* fileinfo) {
    std::vector<char> name(STORAGE_NAME_BUFFER_SIZE);
    for (;;) {
        FileInfo info;
        if (!storage_dir_read(walk->file.get(), &info, name.data(), STORAGE_NAME_BUFFER_SIZE)) {
            if (dir_walk_get_error(walk) != FSE_NOT_EXIST) return DirWalkError;
            if (walk->index_list.empty()) return DirWalkLast;
            if (!ascend(*walk)) return DirWalkError;
            continue;
        }
        ++walk->current_index;

        const std::string path = walk->path + '/' + name.data();
        const bool is_reported = !walk->filter_cb || walk->filter_cb(name.data(), &info);
        if (walk->recursive && file_info_is_dir(&info) && !descend(*walk, path)) {
            return DirWalkError;
        }
        if (is_reported) {
            if (return_path) *return_path = path;
            if (fileinfo) *fileinfo = info;
            return DirWalkOK;
        }
    }
}

FS_Error dir_walk_get_error(DirWalk* walk) {
    return storage_file_get_error(walk->file.get());
}

void dir_walk_close(DirWalk* walk) {
    close_folder(*walk);
    walk->index_list.clear();
    walk->path.clear();
}
