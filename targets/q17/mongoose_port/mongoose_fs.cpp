/// Mongoose's file system on the storage service. An open file is a `File*`.

#include "lib/network/mongoose_port.h"
#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"

#include <mongoose.h>

namespace {

constexpr char TAG[] = "MongooseGlue";

// The record is held as long as the returned object lives. Each operation takes it anew, and
// fs_open() gives it back before the file is opened.
vesk::Record<Storage> open_storage() {
    return vesk::Record<Storage>{RECORD_STORAGE};
}

int fs_stat(const char* path, size_t* size, time_t* mtime) {
    const auto storage = open_storage();
    FileInfo info;
    // No flags at all tells Mongoose that the path does not exist.
    if (storage_common_stat(storage.get(), path, &info) != FSE_OK) return 0;
    uint32_t timestamp = 0;
    storage_common_timestamp(storage.get(), path, &timestamp);
    // Mongoose may pass null for a value that it does not want.
    if (size) *size = static_cast<uint32_t>(info.size);
    if (mtime) *mtime = timestamp;
    return MG_FS_READ | MG_FS_WRITE | (file_info_is_dir(&info) ? MG_FS_DIR : 0);
}

void fs_list(const char* path, void (*callback)(const char*, void*), void* context) {
    const auto storage = open_storage();
    ScopedDir dir{storage.get(), path};
    while (const auto entry = dir.next()) callback(entry->name.c_str(), context);
}

void* fs_open(const char* path, int flags) {
    if (flags & MG_FS_DIR) {
        VESK_LOG_W(TAG, "fs_open: MG_FS_DIR is not supported");
        return nullptr;
    }
    // The owner frees the file if opening fails. On success release() hands it to Mongoose, which
    // must give it back through fs_close().
    vesk::Owned<File, storage_file_free> file{storage_file_alloc(open_storage().get())};
    // MG_FS_WRITE decides even if MG_FS_READ is set too: the file is then opened for both, in
    // append mode. Reading alone requires an existing file.
    const bool opened =
        flags & MG_FS_WRITE
            ? storage_file_open(file.get(), path, FSAM_READ_WRITE,
                                FSOM_OPEN_APPEND | FSOM_NONBLOCKING | FSOM_TRANSFER)
            : storage_file_open(file.get(), path, FSAM_READ, FSOM_OPEN_EXISTING | FSOM_TRANSFER);
    return opened ? file.release() : nullptr;
}

void fs_close(void* file) {
    storage_file_free(static_cast<File*>(file));
}

size_t fs_read(void* file, void* buffer, size_t size) {
    return storage_file_read(static_cast<File*>(file), buffer, size);
}

size_t fs_write(void* file, const void* buffer, size_t size) {
    return storage_file_write(static_cast<File*>(file), buffer, size);
}

// Returns the position that storage reports, not the offset asked for, so a seek that did not get
// there shows in the result.
size_t fs_seek(void* file, size_t offset) {
    storage_file_seek(static_cast<File*>(file), static_cast<uint32_t>(offset), true);
    return static_cast<size_t>(storage_file_tell(static_cast<File*>(file)));
}

bool fs_rename(const char* from, const char* to) {
    VESK_LOG_D(TAG, "fs_rename: %s -> %s", from, to);
    return storage_common_rename(open_storage().get(), from, to) == FSE_OK;
}

bool fs_remove(const char* path) {
    VESK_LOG_D(TAG, "fs_remove: %s", path);
    return storage_simply_remove(open_storage().get(), path);
}

bool fs_mkdir(const char* path) {
    VESK_LOG_D(TAG, "fs_mkdir: %s", path);
    return storage_simply_mkpath(open_storage().get(), path);
}

// The order must be that of the members of mg_fs. fs_remove and fs_mkdir have the same signature,
// so the compiler would not notice if they were swapped.
mg_fs mg_fs_korvel{fs_stat,  fs_list, fs_open,   fs_close,  fs_read,
                   fs_write, fs_seek, fs_rename, fs_remove, fs_mkdir};

} // namespace

// The table is static: callers share it and must not free it.
mg_fs* http_fs_get() {
    return &mg_fs_korvel;
}
