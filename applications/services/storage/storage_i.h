/// The service's state. Everything here belongs to the storage thread.
#pragma once

#include <array>
#include <atomic>
#include <list>
#include <variant>

#include "applications/services/storage/storage_path.h"
#include "lib/storage/storage.h"
#include "lib/vesk/vesk.h"
#include "targets/q17/fatfs/fatfs.h"

enum FileType : uint8_t { FileTypeClosed, FileTypeOpenDir, FileTypeOpenFile };

/// The client's handle. The service touches it only while its owner waits for an answer.
struct File {
    uint32_t file_id = 0; ///< Names the handle's StorageFile.
    FileType type = FileTypeClosed;
    FS_Error error_id = FSE_OK;
    int32_t internal_error_id = 0; ///< FatFs's own result.
    Storage* storage = nullptr;
    VeskThreadId opener = nullptr; ///< The thread that last tried to open it.
    VeskWait patience = 0; ///< How long the handles that this try met are worth waiting for.
};

/// The service's side of a handle, from the open, even one that FatFs refuses, to the close.
struct StorageFile {
    uint32_t file_id = 0;
    std::variant<FIL, DIR> file_data;
    std::string path;        ///< In its normal form.
    uint8_t access_mode = 0; ///< 0 for a folder.
    VeskThreadId opener = nullptr;
    bool is_transfer = false;
};

enum StorageStatus : uint8_t {
    StorageStatusOK,
    StorageStatusNotReady,
    StorageStatusNotMounted,
    StorageStatusNoFS,
    StorageStatusNotAccessible,
    StorageStatusErrorInternal,
};

/// FatFs's side of a volume.
struct SDData {
    FATFS fs{};
    char path[FATFS_PATH_SIZE] = {};
};

/// One volume.
struct StorageData {
    SDData data;
    StorageStatus status = StorageStatusNotReady;
    std::list<StorageFile> files;
    uint32_t timestamp = 0; ///< RTC seconds of the last request that could change the volume.
    bool read_only = false;
};

struct Storage {
    static constexpr uint32_t kServing = 1;

    vesk::CallQueue calls{8};
    vesk::EventFlag shutdown_gate;
    std::atomic<bool> shutdown_requested = false; ///< Any thread.
    std::array<StorageData, ST_MAX> storage;
    vesk::PubSub<StorageEvent> pubsub;
    uint32_t last_file_id = 0;

    // Reused by every request, so that most allocate nothing.
    std::string path_aliased;
    std::string path_storage;
};

const char* storage_data_status_text(const StorageData& volume);
/// Notes that the volume is being changed.
void storage_data_timestamp(StorageData& volume);
/// The same, unless the volume is read-only.
FS_Error storage_begin_change(StorageData& volume);

/// Whether a path may lead to a request that needs the app's data folder.
enum class AppFolder : bool { AsItIs, Create };

/// Rewrites "/data" and "/assets" to the folders of the thread's app.
void storage_process_alias(Storage& storage, std::string& path, VeskThreadId thread_id,
                           AppFolder folder);

/// Where a path without alias leads.
struct StorageLocation {
    FS_Error error = FSE_OK;       ///< FSE_NOT_READY unless the volume is mounted.
    StorageData* volume = nullptr; ///< Null if there is none, with FSE_INVALID_NAME.
    std::string_view path;
    const char* drive_path = nullptr; ///< As FatFs wants it; valid until the next lookup.
};

StorageLocation storage_get_data(Storage& storage, std::string_view path);

/// What all the paths to one entry have in common: `storage_path_normalize`, with long names in
/// place of FAT's short aliases. The location must have a volume.
std::string storage_normal_form(const StorageLocation& location);

/// Whether an open handle stands in the way; only readers of a file go together.
bool storage_path_already_open(const StorageLocation& location, uint8_t access_mode);

/// Whether a handle of any kind is open on the path or anywhere below it.
bool storage_tree_is_open(const StorageLocation& location);

/// How long `opener` may wait for the handles that stand in its way; nothing if there are none.
std::optional<VeskWait> storage_path_patience(const StorageLocation& location, uint8_t access_mode,
                                              VeskThreadId opener);

/// Called by a client: runs `work(location)` on the storage thread and answers its result.
template <class Work>
auto storage_path_request(Storage* storage, const char* path, AppFolder folder, Work work) {
    vesk_check(storage && path);
    const VeskThreadId caller = vesk_thread_get_current_id();
    return storage->calls.call([&] {
        storage->path_aliased = path;
        storage_process_alias(*storage, storage->path_aliased, caller, folder);
        return work(storage_get_data(*storage, storage->path_aliased));
    });
}

/// The same for work that needs a mounted volume and answers an FS_Error.
template <class Work>
FS_Error storage_mounted_request(Storage* storage, const char* path, Work work,
                                 AppFolder folder = AppFolder::AsItIs) {
    return storage_path_request(storage, path, folder, [&](const StorageLocation& location) {
        return location.error == FSE_OK ? work(location) : location.error;
    });
}
