/// Reading and writing a file in one call.

#include "lib/storage/scoped_file.h"

#include <algorithm>
#include <cstring>

namespace {

std::optional<std::string> read_text(ScopedFile& file, size_t size) {
    std::string text(size, '\0');
    if (!file || file.read(text.data(), size) != size) return std::nullopt;
    return text;
}

} // namespace

std::optional<std::string> storage_read_file(Storage* storage, const char* path, size_t max_size) {
    ScopedFile file{storage, path};
    const uint64_t size = file.size();
    return size <= max_size ? read_text(file, static_cast<size_t>(size)) : std::nullopt;
}

FS_Error storage_write_file(Storage* storage, const char* path, std::string_view content) {
    ScopedFile file{storage, path, FSAM_WRITE, FSOM_CREATE_ALWAYS};
    if (file.write(content)) file.close();
    return file.error();
}

size_t storage_simply_read_entire_file(Storage* storage, const char* path, void* buffer,
                                       size_t size) {
    if (size == 0) return 0;
    std::memset(buffer, 0, size);
    return ScopedFile{storage, path}.read(buffer, size - 1);
}

std::optional<std::string>
storage_simply_read_entire_file_to_string(Storage* storage, const char* path, size_t max_size) {
    ScopedFile file{storage, path};
    return read_text(file, static_cast<size_t>(std::min<uint64_t>(file.size(), max_size)));
}

bool storage_simply_write_entire_file(Storage* storage, const char* path, const void* buffer,
                                      size_t length) {
    const std::string_view content{static_cast<const char*>(buffer), length};
    return storage_write_file(storage, path, content) == FSE_OK && length != 0;
}
