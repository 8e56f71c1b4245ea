#include "lib/toolbox/stream.h"

#include <algorithm>
#include <vector>

/// The operations that the generic functions are built on.
struct Stream : vesk::Pinned {
    virtual ~Stream() = default;

    virtual bool eof() = 0;
    virtual void clean() = 0;
    virtual bool seek(int32_t offset, StreamOffset offset_type) = 0;
    virtual size_t tell() = 0;
    virtual size_t size() = 0;
    virtual size_t write(const uint8_t* data, size_t size) = 0;
    virtual size_t read(uint8_t* data, size_t size) = 0;
    virtual bool delete_and_insert(size_t delete_size, const StreamWriteCB& write_callback) = 0;

    /// Null unless the stream lies in a file.
    virtual File* file() { return nullptr; }
};

namespace {

constexpr size_t kCopyBufferSize = 512;

class FileStream final : public Stream {
public:
    explicit FileStream(Storage* storage) : storage_{storage}, file_{storage_file_alloc(storage)} {}

    bool eof() override { return storage_file_eof(file()); }
    void clean() override {
        if (seek_to(0)) storage_file_truncate(file());
    }
    bool seek(int32_t offset, StreamOffset offset_type) override;
    size_t tell() override { return static_cast<size_t>(storage_file_tell(file())); }
    size_t size() override { return static_cast<size_t>(storage_file_size(file())); }
    size_t write(const uint8_t* data, size_t size) override {
        return storage_file_write(file(), data, size);
    }
    size_t read(uint8_t* data, size_t size) override {
        return storage_file_read(file(), data, size);
    }
    bool delete_and_insert(size_t delete_size, const StreamWriteCB& write_callback) override;
    File* file() override { return file_.get(); }

private:
    bool seek_to(size_t position) {
        return storage_file_seek(file(), static_cast<uint32_t>(position), true);
    }
    std::optional<size_t> write_edited_copy(FileStream& copy, size_t delete_size,
                                            const StreamWriteCB& write_callback);

    Storage* storage_;
    vesk::Owned<File, storage_file_free> file_;
};

bool FileStream::seek(int32_t offset, StreamOffset offset_type) {
    const auto end = static_cast<int64_t>(size());
    int64_t target = -1;
    switch (offset_type) {
    case StreamOffsetFromCurrent: target = static_cast<int64_t>(tell()) + offset; break;
    case StreamOffsetFromStart: target = offset; break;
    case StreamOffsetFromEnd: target = end + offset; break;
    }
    const int64_t reachable = std::clamp<int64_t>(target, 0, end);
    return seek_to(static_cast<size_t>(reachable)) && reachable == target;
}

/// Returns the position in `copy` just after the inserted data.
std::optional<size_t> FileStream::write_edited_copy(FileStream& copy, size_t delete_size,
                                                    const StreamWriteCB& write_callback) {
    const size_t head = tell();
    const size_t deleted = std::min(delete_size, size() - head);
    const size_t tail = size() - head - deleted;

    if (!seek_to(0) || stream_copy(this, &copy, head) != head) return std::nullopt;
    if (write_callback && !write_callback(&copy)) return std::nullopt;
    const size_t inserted_end = copy.tell();
    if (!seek_to(head + deleted) || stream_copy(this, &copy, tail) != tail) return std::nullopt;
    return inserted_end;
}

bool FileStream::delete_and_insert(size_t delete_size, const StreamWriteCB& write_callback) {
    std::string name;
    storage_get_next_filename(storage_, "/ext", ".scratch", ".pad", &name, 255);
    const std::string path = vesk::format("/ext/%s.pad", name.c_str());

    FileStream scratch{storage_};
    if (!file_stream_open(&scratch, path.c_str(), FSAM_READ_WRITE, FSOM_CREATE_NEW)) return false;

    const std::optional<size_t> position = write_edited_copy(scratch, delete_size, write_callback);
    if (position) {
        const size_t size = scratch.size();
        // A failure from here on leaves the scratch file as the only whole copy.
        if (!seek_to(0) || stream_copy_full(&scratch, this) != size) return false;
        if (!storage_file_truncate(file()) || !storage_file_sync(file())) return false;
    }
    file_stream_close(&scratch);
    storage_common_remove(storage_, path.c_str());
    return position && seek_to(*position);
}

Stream& checked(Stream* stream) {
    vesk_check(stream);
    return *stream;
}

File* file_of(Stream* stream) {
    File* const file = checked(stream).file();
    vesk_check(file);
    return file;
}

} // namespace

Stream* file_stream_alloc(Storage* storage) {
    vesk_check(storage);
    return new FileStream{storage};
}

void stream_free(Stream* stream) {
    delete &checked(stream);
}

bool file_stream_open(Stream* stream, const char* path, FS_AccessMode access_mode,
                      FS_OpenMode open_mode) {
    return storage_file_open(file_of(stream), path, access_mode, open_mode);
}

bool file_stream_close(Stream* stream) {
    return storage_file_close(file_of(stream));
}

FS_Error file_stream_get_error(Stream* stream) {
    return storage_file_get_error(file_of(stream));
}

bool stream_eof(Stream* stream) {
    return checked(stream).eof();
}

void stream_clean(Stream* stream) {
    checked(stream).clean();
}

bool stream_seek(Stream* stream, int32_t offset, StreamOffset offset_type) {
    return checked(stream).seek(offset, offset_type);
}

bool stream_rewind(Stream* stream) {
    return stream_seek(stream, 0, StreamOffsetFromStart);
}

size_t stream_tell(Stream* stream) {
    return checked(stream).tell();
}

size_t stream_size(Stream* stream) {
    return checked(stream).size();
}

size_t stream_write(Stream* stream, const uint8_t* data, size_t size) {
    return checked(stream).write(data, size);
}

size_t stream_read(Stream* stream, uint8_t* data, size_t size) {
    return checked(stream).read(data, size);
}

bool stream_delete_and_insert(Stream* stream, size_t delete_size,
                              const StreamWriteCB& write_callback) {
    return checked(stream).delete_and_insert(delete_size, write_callback);
}

size_t stream_copy(Stream* from, Stream* to, size_t size) {
    vesk_check(from && to);
    std::vector<uint8_t> buffer(kCopyBufferSize);
    size_t copied = 0;
    while (copied < size) {
        const size_t step = std::min(buffer.size(), size - copied);
        if (from->read(buffer.data(), step) != step) break;
        if (to->write(buffer.data(), step) != step) break;
        copied += step;
    }
    return copied;
}

size_t stream_copy_full(Stream* from, Stream* to) {
    if (!stream_rewind(from) || !stream_rewind(to)) return 0;
    return stream_copy(from, to, stream_size(from));
}
