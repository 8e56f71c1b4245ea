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

/// The longest name that a volume takes, in bytes.
constexpr size_t kMaxNameSize = 255;

/// Beside the file, so that it lies on the same volume and can be renamed into place. A name
/// that leaves no room for the mark has none, and such a file is written in place.
std::optional<std::string> spare_path(std::string_view path) {
    const size_t name_size = path.size() - (path.find_last_of("/\\") + 1);
    if (name_size >= kMaxNameSize) return std::nullopt;
    return std::string{path} + "~";
}

FS_Error write_whole(Storage* storage, const char* path, std::string_view content,
                     bool* is_created) {
    ScopedFile file{storage, path, FSAM_WRITE, FSOM_CREATE_ALWAYS};
    if (is_created) *is_created = static_cast<bool>(file);
    if (file.write(content)) file.close();
    return file.error();
}

} // namespace

bool storage_recover_file(Storage* storage, const char* path) {
    const auto spare = spare_path(path);
    return spare && !storage_common_exists(storage, path) &&
           storage_file_exists(storage, spare->c_str()) &&
           storage_common_replace(storage, spare->c_str(), path) == FSE_OK;
}

std::optional<std::string> storage_read_file(Storage* storage, const char* path, size_t max_size) {
    ScopedFile file{storage, path};
    if (file.error() == FSE_NOT_EXIST && storage_recover_file(storage, path)) {
        file = ScopedFile{storage, path};
    }
    const uint64_t size = file.size();
    return size <= max_size ? read_text(file, static_cast<size_t>(size)) : std::nullopt;
}

FS_Error storage_write_file(Storage* storage, const char* path, std::string_view content,
                            bool* is_created) {
    const auto spare = spare_path(path);
    if (!spare) return write_whole(storage, path, content, is_created);
    FS_Error error = write_whole(storage, spare->c_str(), content, is_created);
    if (error == FSE_OK) error = storage_common_replace(storage, spare->c_str(), path);
    if (error != FSE_OK) storage_common_remove(storage, spare->c_str());
    return error;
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
