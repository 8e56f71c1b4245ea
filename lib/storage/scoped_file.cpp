#include "lib/storage/scoped_file.h"

bool ScopedHandle::close() {
    const bool closed = perform(storage_file_close);
    file_.reset();
    return closed;
}

void ScopedHandle::keep_if(bool opened) {
    error_ = storage_file_get_error(get());
    if (!opened) file_.reset();
}

ScopedFile::ScopedFile(Storage* storage, const char* path, FS_AccessMode access, FS_OpenMode mode)
    : ScopedHandle{storage} {
    keep_if(storage_file_open(get(), path, access, mode));
}

size_t ScopedFile::read(void* buffer, size_t size) {
    return perform([&](File* file) { return storage_file_read(file, buffer, size); });
}

bool ScopedFile::write(const void* data, size_t size) {
    const size_t written =
        perform([&](File* file) { return storage_file_write(file, data, size); });
    if (written != size && error_ == FSE_OK) error_ = FSE_DENIED;
    return *this && error_ == FSE_OK;
}

bool ScopedFile::seek(uint32_t offset) {
    return perform([&](File* file) { return storage_file_seek(file, offset, true); });
}

ScopedDir::ScopedDir(Storage* storage, const char* path) : ScopedHandle{storage} {
    keep_if(storage_dir_open(get(), path));
}

std::optional<DirEntry> ScopedDir::next() {
    FileInfo info;
    char name[STORAGE_NAME_BUFFER_SIZE];
    if (perform([&](File* dir) { return storage_dir_read(dir, &info, name, sizeof name); })) {
        return DirEntry{name, info};
    }
    if (*this && error_ == FSE_NOT_EXIST) error_ = FSE_OK;
    return std::nullopt;
}
