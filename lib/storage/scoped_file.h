/// Owning forms of the storage handles; the rules of "lib/storage/storage.h" apply.
#pragma once

#include "lib/storage/storage.h"

#include <memory>
#include <span>
#include <string_view>

/// What an open file and an open folder have in common. Movable; closes when it goes.
class ScopedHandle {
public:
    /// True from a successful open until close().
    explicit operator bool() const { return file_ != nullptr; }
    /// The result of the last operation, the open and the close included.
    FS_Error error() const { return error_; }
    /// For the functions of storage.h; null unless open.
    File* get() const { return file_.get(); }
    /// Whoever has written must check this: it puts the last bytes on the card.
    bool close();

protected:
    ScopedHandle() = default;
    explicit ScopedHandle(Storage* storage) : file_{storage_file_alloc(storage)} {}

    /// Lets go of the path at once if the open has failed.
    void keep_if(bool opened);

    /// Runs `operation` on an open handle and notes its error; a closed one answers false or 0.
    template <typename Operation>
    auto perform(Operation operation) {
        decltype(operation(get())) result{};
        if (file_) {
            result = operation(get());
            error_ = storage_file_get_error(get());
        }
        return result;
    }

    FS_Error error_ = FSE_INVALID_PARAMETER;

private:
    struct Free {
        void operator()(File* file) const { storage_file_free(file); }
    };
    std::unique_ptr<File, Free> file_;
};

class ScopedFile : public ScopedHandle {
public:
    ScopedFile() = default;
    ScopedFile(Storage* storage, const char* path, FS_AccessMode access = FSAM_READ,
               FS_OpenMode mode = FSOM_OPEN_EXISTING);

    /// The number of bytes read: fewer than asked at the end of the file and on an error.
    size_t read(void* buffer, size_t size);
    size_t read(std::span<uint8_t> buffer) { return read(buffer.data(), buffer.size()); }

    /// True if every byte was taken. A full volume is FSE_DENIED.
    bool write(const void* data, size_t size);
    bool write(std::span<const uint8_t> data) { return write(data.data(), data.size()); }
    bool write(std::string_view text) { return write(text.data(), text.size()); }

    /// From the start of the file.
    bool seek(uint32_t offset);
    uint64_t tell() { return perform(storage_file_tell); }
    uint64_t size() { return perform(storage_file_size); }
    bool eof() { return perform(storage_file_eof); }
    bool truncate() { return perform(storage_file_truncate); }
    bool sync() { return perform(storage_file_sync); }
};

struct DirEntry {
    std::string name;
    FileInfo info;

    bool is_dir() const { return file_info_is_dir(&info); }
};

///     ScopedDir dir{storage, "/ext/user_assets"};
///     while (const auto entry = dir.next()) { ... }
class ScopedDir : public ScopedHandle {
public:
    ScopedDir() = default;
    ScopedDir(Storage* storage, const char* path);

    /// Nothing on an error, and at the end, which leaves error() at FSE_OK.
    std::optional<DirEntry> next();
};

/// Replaces the content of a file, which may become empty; FSE_OK once every byte is on the card.
/// The content goes to a spare file beside it first, which then takes the file's place, so a power
/// cut leaves the old content or the new one, never a part. A failure leaves the old content, and
/// `is_created`, when given, tells whether the spare file could be created at all.
FS_Error storage_write_file(Storage* storage, const char* path, std::string_view content,
                            bool* is_created = nullptr);

/// Finishes a replacement that a power cut interrupted after the old file was gone: the spare then
/// holds the whole new content and takes its place. True if it did. Whoever reads a file that
/// storage_write_file writes calls this when the file is missing.
bool storage_recover_file(Storage* storage, const char* path);

/// A whole file, text or not; nothing if it cannot be read or has more than `max_size` bytes.
/// Recovers a missing one first.
std::optional<std::string> storage_read_file(Storage* storage, const char* path, size_t max_size);
