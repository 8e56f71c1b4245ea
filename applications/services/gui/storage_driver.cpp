/*
 * Lets the graphics engine reach files and directories through the storage service.
 * lv_storage_driver_init puts the service into the driver's context, which the two open functions
 * need to allocate a handle, so it has to run first. A successful open gives the caller a raw
 * handle, and the matching close takes it back and frees it.
 */
#include "applications/services/gui/gfx_port.h"

namespace {

using gfx::FileResult;
using OwnedFile = vesk::Owned<File, storage_file_free>;

OwnedFile allocate(void* storage) {
    return OwnedFile{storage_file_alloc(static_cast<Storage*>(storage))};
}

File* as_file(void* handle) {
    return static_cast<File*>(handle);
}

FileResult result_of(bool succeeded) {
    return succeeded ? FileResult::Ok : FileResult::HardwareError;
}

// The count from a read or write may be short without a fault, so the file's own error decides the
// result.
FileResult last_result(void* file) {
    return result_of(storage_file_get_error(as_file(file)) == FSE_OK);
}

void* lv_storage_fs_open(void* storage, const char* path, gfx::FileMode mode) {
    OwnedFile file = allocate(storage);
    // Every mode but Read opens for reading and writing, and a missing file is not created.
    const FS_AccessMode access = mode == gfx::FileMode::Read ? FSAM_READ : FSAM_READ_WRITE;
    // On failure `file` still owns the handle and frees it.
    return storage_file_open(file.get(), path, access, FSOM_OPEN_EXISTING) ? file.release()
                                                                           : nullptr;
}

FileResult lv_storage_fs_close(void*, void* file) {
    // The temporary owner lives to the end of the statement, so the handle is closed first and
    // then freed, whether or not the close succeeded.
    return result_of(storage_file_close(OwnedFile{as_file(file)}.get()));
}

FileResult lv_storage_fs_read(void*, void* file, std::span<uint8_t> data, size_t& done) {
    done = storage_file_read(as_file(file), data.data(), data.size());
    return last_result(file);
}

FileResult lv_storage_fs_write(void*, void* file, std::span<const uint8_t> data, size_t& done) {
    done = storage_file_write(as_file(file), data.data(), data.size());
    return last_result(file);
}

FileResult lv_storage_fs_seek(void*, void* file, uint32_t offset, gfx::Whence whence) {
    uint64_t position = offset;
    if (whence == gfx::Whence::Current) {
        position += storage_file_tell(as_file(file));
    } else if (whence == gfx::Whence::End) {
        const uint64_t size = storage_file_size(as_file(file));
        // Offsets from the end count backwards: 30 in a file of 100 bytes gives 70, and 150 stops
        // at 0 instead of wrapping.
        position = size - std::min(position, size);
    }
    return result_of(storage_file_seek(as_file(file), static_cast<uint32_t>(position), true));
}

FileResult lv_storage_fs_tell(void*, void* file, uint32_t& position) {
    position = static_cast<uint32_t>(storage_file_tell(as_file(file)));
    return FileResult::Ok;
}

void* lv_storage_fs_dir_open(void* storage, const char* path) {
    OwnedFile dir = allocate(storage);
    return storage_dir_open(dir.get(), path) ? dir.release() : nullptr;
}

FileResult lv_storage_fs_dir_read(void*, void* dir, std::span<char> name) {
    return result_of(
        storage_dir_read(as_file(dir), nullptr, name.data(), static_cast<uint16_t>(name.size())));
}

FileResult lv_storage_fs_dir_close(void*, void* dir) {
    return result_of(storage_dir_close(OwnedFile{as_file(dir)}.get()));
}

// Not const, because the context is filled in at run time.
gfx::FileDriver lv_storage_fs_driver{
    .open = lv_storage_fs_open,
    .close = lv_storage_fs_close,
    .read = lv_storage_fs_read,
    .write = lv_storage_fs_write,
    .seek = lv_storage_fs_seek,
    .tell = lv_storage_fs_tell,
    .dir_open = lv_storage_fs_dir_open,
    .dir_read = lv_storage_fs_dir_read,
    .dir_close = lv_storage_fs_dir_close,
};

} // namespace

const gfx::FileDriver& lv_storage_driver_init() {
    lv_storage_fs_driver.context = vesk_record_open(RECORD_STORAGE);
    return lv_storage_fs_driver;
}
