/// Files and folders on the card: the client side of the record "storage".
///
/// Paths start with a volume, "/ext" or the read-only "/bkp", or with an alias for a folder of the
/// calling thread's app id: "/data" (/ext/apps_data/APPID) or "/assets" (/ext/apps_assets/APPID).
/// Below the volume, letter case does not matter.
///
/// Any thread may call these functions, but no interrupt and no subscriber of the storage events.
/// Each call blocks until the storage thread has answered; after the shutdown event, for ever.
/// Ordinary code holds its handles in the guards of "lib/storage/scoped_file.h".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#define RECORD_STORAGE "storage"

struct Storage;
struct File;
struct VeskPubSub;

enum FS_Error : uint8_t {
    FSE_OK,
    FSE_NOT_READY,
    FSE_EXIST,
    FSE_NOT_EXIST,
    FSE_INVALID_PARAMETER,
    FSE_DENIED, ///< Also a full volume, and a folder that is not empty.
    FSE_INVALID_NAME,
    FSE_INTERNAL,
    FSE_NOT_IMPLEMENTED,
    FSE_ALREADY_OPEN,
};

enum FS_AccessMode : uint8_t {
    FSAM_READ = 1,
    FSAM_WRITE = 2,
    FSAM_READ_WRITE = FSAM_READ | FSAM_WRITE,
};

enum FS_OpenMode : uint8_t {
    FSOM_OPEN_EXISTING = 1,
    FSOM_OPEN_ALWAYS = 2,    ///< Creates the file if it is missing.
    FSOM_OPEN_APPEND = 4,    ///< Likewise, and starts at the end.
    FSOM_CREATE_NEW = 8,     ///< Fails if the file exists.
    FSOM_CREATE_ALWAYS = 16, ///< Empties the file if it exists.
    FSOM_NONBLOCKING = 32,   ///< Answers FSE_ALREADY_OPEN instead of waiting for another handle.
    /// A peer on the network sets this handle's pace, and the thread that serves the peer may be
    /// waiting for whoever wants the file next. So other opens wait a second at most for it.
    FSOM_TRANSFER = 64,
};

constexpr FS_OpenMode operator|(FS_OpenMode a, FS_OpenMode b) {
    return static_cast<FS_OpenMode>(uint8_t{a} | uint8_t{b});
}

struct FileInfo {
    static constexpr uint8_t kDirectory = 1;

    uint8_t flags = 0;
    uint64_t size = 0; ///< Bytes.
};

inline bool file_info_is_dir(const FileInfo* info) {
    return (info->flags & FileInfo::kDirectory) != 0;
}

/// Holds any name of a folder entry, with its terminator.
constexpr size_t STORAGE_NAME_BUFFER_SIZE = 256;

/// Only the two close events are ever published.
enum StorageEventType : uint8_t {
    StorageEventTypeCardMount,
    StorageEventTypeCardUnmount,
    StorageEventTypeCardMountError,
    StorageEventTypeFileClose,
    StorageEventTypeDirClose,
};

struct StorageEvent {
    StorageEventType type;
};

enum SDFsType : uint8_t { FST_UNKNOWN, FST_FAT12, FST_FAT16, FST_FAT32, FST_EXFAT };

/// A volume and the card that it is on.
struct SDInfo {
    SDFsType fs_type = FST_UNKNOWN;
    uint32_t kb_total = 0;     ///< Rounded down to a multiple of 512.
    uint32_t kb_free = 0;      ///< Likewise.
    uint16_t cluster_size = 0; ///< Sectors.
    uint16_t sector_size = 0;  ///< Bytes.
    char label[34] = {};
    uint8_t manufacturer_id = 0;
    char oem_id[3] = {};
    char product_name[6] = {};
    uint8_t product_revision_major = 0;
    uint8_t product_revision_minor = 0;
    uint32_t product_serial_number = 0;
    uint8_t manufacturing_month = 0;
    uint16_t manufacturing_year = 0;
};

const char* storage_error_get_desc(FS_Error error);
const char* sd_api_get_fs_type_text(SDFsType type);

/// StorageEvents, published on the storage thread.
VeskPubSub* storage_get_pubsub(Storage* storage);

// Handles. One serves one open file or folder at a time, and may be reused after a close.

File* storage_file_alloc(Storage* storage);
/// Closes the handle first if it is open.
void storage_file_free(File* file);
/// Also true after an open that failed: such a handle holds its path until it is closed.
bool storage_file_is_open(const File* file);
bool storage_file_is_dir(const File* file);
/// The result of the handle's last operation.
FS_Error storage_file_get_error(const File* file);
const char* storage_file_get_error_desc(const File* file);

// Files.

/// Readers share a file; any other open of an open path waits until that is closed. A thread
/// that has opened the path itself would wait for ever, and gets FSE_ALREADY_OPEN instead; so does
/// one that has waited in vain for an FSOM_TRANSFER handle.
bool storage_file_open(File* file, const char* path, FS_AccessMode access, FS_OpenMode mode);
/// Writes out what is still buffered: a file is only safe once this has answered true.
bool storage_file_close(File* file);
size_t storage_file_read(File* file, void* buffer, size_t size);
/// A full volume gives a short count and leaves the handle's error at FSE_OK.
size_t storage_file_write(File* file, const void* buffer, size_t size);
/// Moves to `offset` from the start, or forward by it.
bool storage_file_seek(File* file, uint32_t offset, bool from_start);
uint64_t storage_file_tell(File* file);
/// Cuts the file at the current position.
bool storage_file_truncate(File* file);
uint64_t storage_file_size(File* file);
bool storage_file_sync(File* file);
bool storage_file_eof(File* file);

// Folders.

/// Waits while another handle has the same folder open.
bool storage_dir_open(File* file, const char* path);
bool storage_dir_close(File* file);
/// False on an error, and at the end with FSE_NOT_EXIST. `info` and `name` may be null.
bool storage_dir_read(File* file, FileInfo* info, char* name, uint16_t name_size);
bool storage_dir_rewind(File* file);

// Paths.

/// `info` may be null. The root of a volume has no entry and answers FSE_INVALID_NAME.
FS_Error storage_common_stat(Storage* storage, const char* path, FileInfo* info);
bool storage_common_exists(Storage* storage, const char* path);
bool storage_file_exists(Storage* storage, const char* path);
bool storage_dir_exists(Storage* storage, const char* path);
/// Removes a file or an empty folder. FSE_ALREADY_OPEN if anything is open on the path or below it.
FS_Error storage_common_remove(Storage* storage, const char* path);
/// Removes a file or a tree; FSE_OK if the path is gone or was never there. A tree in which
/// anything is open, or one on a read-only volume, is refused before any of it is removed; what is
/// opened in it while it is being removed stops the removal there. Given the root of a volume with
/// nothing open on it, it empties the volume and answers FSE_INVALID_NAME.
FS_Error storage_common_remove_recursive(Storage* storage, const char* path);
FS_Error storage_common_mkdir(Storage* storage, const char* path);
/// Copies a file or a tree to a path that does not exist yet. A failure leaves no partial copy.
FS_Error storage_common_copy(Storage* storage, const char* old_path, const char* new_path);
/// Moves a file or a tree by copying and removing it; a file replaces an existing one. The source
/// and the old target survive a copy that fails. A missing source is FSE_INVALID_NAME.
FS_Error storage_common_rename(Storage* storage, const char* old_path, const char* new_path);
/// Puts the file `path` in the place of the file `target` on the same volume, without copying;
/// `target` need not exist. Neither may be open.
FS_Error storage_common_replace(Storage* storage, const char* path, const char* target);
/// The RTC time of the last change anywhere on the path's volume.
FS_Error storage_common_timestamp(Storage* storage, const char* path, uint32_t* timestamp);
/// The space of the path's volume in bytes. `total` and `free` may be null.
FS_Error storage_common_fs_info(Storage* storage, const char* path, uint64_t* total, uint64_t* free,
                                bool* is_read_only);
/// Replaces the alias in `path`, so that a thread with another app id reaches the same place.
void storage_common_resolve_path_and_ensure_app_directory(Storage* storage, std::string* path);
/// Whether both are spellings of one path on a mounted volume.
bool storage_common_equivalent_path(Storage* storage, const char* path1, const char* path2);
/// Whether `path` is `parent` or lies below it.
bool storage_common_contains_path(Storage* storage, const char* parent, const char* path);

// Conveniences that only say whether they worked.

/// True if the path is gone or was never there.
bool storage_simply_remove(Storage* storage, const char* path);
/// Likewise for a tree, through `storage_common_remove_recursive`.
bool storage_simply_remove_recursive(Storage* storage, const char* path);
/// True if the folder was created or the path exists.
bool storage_simply_mkdir(Storage* storage, const char* path);
/// Likewise, with all the folders above it.
bool storage_simply_mkpath(Storage* storage, const char* path);
/// Reads at most `size` - 1 bytes and zeroes the rest; 0 if the file cannot be opened.
size_t storage_simply_read_entire_file(Storage* storage, const char* path, void* buffer,
                                       size_t size);
/// The first `max_size` bytes, which need not be text; nothing if they cannot be read.
std::optional<std::string>
storage_simply_read_entire_file_to_string(Storage* storage, const char* path, size_t max_size);
/// True once every byte is on the card. A length of 0 empties the file and answers false.
bool storage_simply_write_entire_file(Storage* storage, const char* path, const void* buffer,
                                      size_t length);
/// Sets `next_name` to the first of NAME, NAME1, NAME2... that, with `extension`, is free in `dir`;
/// but to NAME, free or not, if that already has `max_length` characters.
void storage_get_next_filename(Storage* storage, const char* dir, const char* name,
                               const char* extension, std::string* next_name, uint8_t max_length);

// Volumes. Those that change one are denied while it is read-only.

FS_Error storage_sd_status(Storage* storage, const char* path);
FS_Error storage_sd_info(Storage* storage, const char* path, SDInfo* info);
FS_Error storage_sd_mount(Storage* storage, const char* path);
FS_Error storage_sd_unmount(Storage* storage, const char* path);
/// Erases the whole volume that `path` lies on.
FS_Error storage_sd_format(Storage* storage, const char* path);
/// Erases and repartitions the whole card; `path` must be "/".
FS_Error storage_sd_make_filesystem(Storage* storage, const char* path);
void storage_backup_set_readonly(Storage* storage, bool readonly);
/// Syncs the files that are open for writing and stops serving. A repeat returns at once.
void storage_common_shutdown(Storage* storage);
