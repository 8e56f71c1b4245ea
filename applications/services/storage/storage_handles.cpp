/// The requests on files and folders that are open. The public functions run on the client's
/// thread, the lambdas that they hand over on the storage thread.

#include <algorithm>
#include <cstdio>

#include "applications/services/storage/storage_ext.h"
#include "platform/memory.h"

namespace {

constexpr char TAG[] = "StorageApi";

/// The most that one request moves, so that a long transfer lets other clients in.
constexpr size_t kLargestPiece = 65535;
constexpr uint8_t kCreatingModes =
    FSOM_OPEN_ALWAYS | FSOM_OPEN_APPEND | FSOM_CREATE_NEW | FSOM_CREATE_ALWAYS;

/// Short enough to follow a handle through the log.
void* sram_offset(const File* file) {
    const uint32_t offset = platform::memory::address_of(file) - platform::memory::kSramBase;
    return reinterpret_cast<void*>(uintptr_t{offset});
}

void* printable_id(const File* file) {
    return reinterpret_cast<void*>(uintptr_t{file->file_id});
}

const char* kind_name(FileType type) {
    return type == FileTypeOpenDir ? "Dir" : "File";
}

Storage& service_of(const File* file) {
    vesk_check(file && file->storage);
    return *file->storage;
}

bool finish(File& file, FS_Error error) {
    file.error_id = error;
    return error == FSE_OK;
}

bool finish(File& file, FRESULT result) {
    file.internal_error_id = result;
    return finish(file, storage_ext_parse_error(result));
}

struct OpenEntry {
    StorageData* volume = nullptr;
    StorageFile* entry = nullptr;
};

OpenEntry find_entry(const File& file) {
    for (StorageData& volume : file.storage->storage) {
        for (StorageFile& entry : volume.files) {
            if (entry.file_id == file.file_id) return {&volume, &entry};
        }
    }
    return {};
}

template <class Object>
Object* add_entry(File& file, const StorageLocation& location, uint8_t access_mode,
                  bool is_transfer = false) {
    StorageFile& entry = location.volume->files.emplace_front();
    entry.file_id = file.file_id = ++file.storage->last_file_id;
    entry.path = storage_normal_form(location);
    entry.access_mode = access_mode;
    entry.opener = file.opener;
    entry.is_transfer = is_transfer;
    return &entry.file_data.emplace<Object>();
}

/// The entry goes whatever FatFs answers.
bool close_entry(File& file) {
    const auto [volume, entry] = find_entry(file);
    if (!entry) return finish(file, FSE_INVALID_PARAMETER);

    DIR* const dir = std::get_if<DIR>(&entry->file_data);
    const StorageEvent event{dir ? StorageEventTypeDirClose : StorageEventTypeFileClose};
    const FRESULT result = dir ? f_closedir(dir) : f_close(std::get_if<FIL>(&entry->file_data));
    volume->files.remove_if([&](const StorageFile& each) { return each.file_id == file.file_id; });
    file.type = FileTypeClosed;
    file.storage->pubsub.publish(event);
    return finish(file, result);
}

/// One attempt. `open(location)` runs once the path is known to be free.
template <class Open>
bool try_open(File* file, const char* path, FileType type, uint8_t access_mode, Open open) {
    const auto work = [&](const StorageLocation& location) {
        // A handle that is opened again would otherwise hold its last path for ever.
        close_entry(*file);
        file->type = type;
        if (location.error != FSE_OK) return finish(*file, location.error);
        if (const auto patience = storage_path_patience(location, access_mode, file->opener)) {
            file->patience = *patience;
            return finish(*file, FSE_ALREADY_OPEN);
        }
        return open(location);
    };
    Storage& storage = service_of(file);
    file->opener = vesk_thread_get_current_id();
    const bool opened = storage_path_request(&storage, path, AppFolder::Create, work);
    VESK_LOG_T(TAG, "%s %p - %p open (%s)", kind_name(type), sram_offset(file), printable_id(file),
               path);
    return opened;
}

/// Repeats `attempt` after every close, for as long as the path's holders are worth the wait.
template <class Attempt>
bool open_when_free(File* file, Attempt attempt) {
    if (attempt()) return true;
    if (file->error_id != FSE_ALREADY_OPEN || file->patience == 0) return false;

    vesk::EventFlag closed;
    const vesk::Subscription subscription = vesk::subscribe<StorageEvent>(
        storage_get_pubsub(file->storage), [&](const StorageEvent&) { closed.set(1); });
    const uint32_t start = vesk_get_tick();
    // Trying again before the first wait catches a close that came ahead of the subscription.
    while (!attempt()) {
        const uint32_t waited = file->patience == VeskWaitForever ? 0 : vesk_get_tick() - start;
        if (file->error_id != FSE_ALREADY_OPEN || waited >= file->patience) return false;
        closed.wait(1, VeskFlagWaitAny, file->patience - waited);
    }
    return true;
}

enum class Effect : bool { Reads, Changes };

/// Runs `work` with the handle's FatFs object, a FIL or a DIR, and leaves its result in the handle.
template <class Object, class Work>
bool handle_request(File* file, Effect effect, Work work) {
    return service_of(file).calls.call([&] {
        const auto [volume, entry] = find_entry(*file);
        Object* const object = entry ? std::get_if<Object>(&entry->file_data) : nullptr;
        if (!object) return finish(*file, FSE_INVALID_PARAMETER);
        if (effect == Effect::Changes && storage_begin_change(*volume) != FSE_OK) {
            return finish(*file, FSE_DENIED);
        }
        return finish(*file, work(object));
    });
}

/// A property of an open file; 0 for any other handle.
template <class Getter>
uint64_t query(File* file, Getter get) {
    uint64_t value = 0;
    handle_request<FIL>(file, Effect::Reads, [&](FIL* object) {
        value = get(object);
        return FR_OK;
    });
    return value;
}

/// `move` is f_read or f_write.
template <class Byte, class Move>
size_t transfer(File* file, Effect effect, Byte* buffer, size_t size, Move move) {
    vesk_check(buffer || size == 0);
    size_t total = 0;
    while (total < size) {
        const auto piece = static_cast<UINT>(std::min(size - total, kLargestPiece));
        UINT moved = 0;
        const bool succeeded = handle_request<FIL>(
            file, effect, [&](FIL* object) { return move(object, buffer + total, piece, &moved); });
        total += moved;
        if (!succeeded || moved < piece) break;
    }
    return total;
}

} // namespace

File* storage_file_alloc(Storage* storage) {
    vesk_check(storage);
    auto* file = new File{.storage = storage};
    VESK_LOG_T(TAG, "File/Dir %p alloc", sram_offset(file));
    return file;
}

void storage_file_free(File* file) {
    if (storage_file_is_open(file)) storage_file_close(file);
    VESK_LOG_T(TAG, "File/Dir %p free", sram_offset(file));
    delete file;
}

bool storage_file_is_open(const File* file) {
    vesk_check(file);
    return file->type != FileTypeClosed;
}

bool storage_file_is_dir(const File* file) {
    vesk_check(file);
    return file->type == FileTypeOpenDir;
}

FS_Error storage_file_get_error(const File* file) {
    vesk_check(file);
    return file->error_id;
}

bool storage_file_open(File* file, const char* path, FS_AccessMode access, FS_OpenMode mode) {
    const auto open = [&](const StorageLocation& location) {
        const bool changes = (access & FSAM_WRITE) || (mode & kCreatingModes);
        if (changes && storage_begin_change(*location.volume) != FSE_OK) {
            return finish(*file, FSE_DENIED);
        }
        FIL* const object = add_entry<FIL>(*file, location, access, mode & FSOM_TRANSFER);
        const BYTE flags = storage_ext_open_mode(access, mode);
        return finish(*file, f_open(object, location.drive_path, flags));
    };
    const auto attempt = [&] { return try_open(file, path, FileTypeOpenFile, access, open); };
    return mode & FSOM_NONBLOCKING ? attempt() : open_when_free(file, attempt);
}

bool storage_file_close(File* file) {
    Storage& storage = service_of(file);
    const char* const kind = kind_name(file->type);
    const bool closed = storage.calls.call([&] { return close_entry(*file); });
    VESK_LOG_T(TAG, "%s %p - %p closed", kind, sram_offset(file), printable_id(file));
    return closed;
}

size_t storage_file_read(File* file, void* buffer, size_t size) {
    return transfer(file, Effect::Reads, static_cast<uint8_t*>(buffer), size, f_read);
}

size_t storage_file_write(File* file, const void* buffer, size_t size) {
    return transfer(file, Effect::Changes, static_cast<const uint8_t*>(buffer), size, f_write);
}

bool storage_file_seek(File* file, uint32_t offset, bool from_start) {
    return handle_request<FIL>(file, Effect::Reads, [&](FIL* object) {
        return f_lseek(object, (from_start ? 0 : f_tell(object)) + offset);
    });
}

uint64_t storage_file_tell(File* file) {
    return query(file, [](FIL* object) { return f_tell(object); });
}

uint64_t storage_file_size(File* file) {
    return query(file, [](FIL* object) { return f_size(object); });
}

bool storage_file_eof(File* file) {
    return query(file, [](FIL* object) { return f_tell(object) == f_size(object); });
}

bool storage_file_truncate(File* file) {
    return handle_request<FIL>(file, Effect::Changes, f_truncate);
}

bool storage_file_sync(File* file) {
    return handle_request<FIL>(file, Effect::Changes, f_sync);
}

bool storage_dir_open(File* file, const char* path) {
    const auto open = [&](const StorageLocation& location) {
        return finish(*file, f_opendir(add_entry<DIR>(*file, location, 0), location.drive_path));
    };
    return open_when_free(file, [&] { return try_open(file, path, FileTypeOpenDir, 0, open); });
}

bool storage_dir_close(File* file) {
    return storage_file_close(file);
}

bool storage_dir_read(File* file, FileInfo* info, char* name, uint16_t name_size) {
    return handle_request<DIR>(file, Effect::Reads, [&](DIR* dir) {
        FILINFO entry{};
        const FRESULT result = f_readdir(dir, &entry);
        if (info) *info = storage_ext_file_info(entry);
        if (name) std::snprintf(name, name_size, "%s", entry.fname);
        return result == FR_OK && entry.fname[0] == '\0' ? FR_NO_FILE : result;
    });
}

bool storage_dir_rewind(File* file) {
    return handle_request<DIR>(file, Effect::Reads, [](DIR* dir) { return f_rewinddir(dir); });
}
