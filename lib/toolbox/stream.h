#pragma once
/// A seekable byte stream, and its implementation over a file. A stream belongs to one thread; a
/// file stream blocks on the storage service.

#include "lib/storage/storage.h"
#include "lib/vesk/vesk.h"

#include <cstddef>
#include <cstdint>
#include <functional>

struct Stream;

enum StreamOffset {
    StreamOffsetFromCurrent,
    StreamOffsetFromStart,
    StreamOffsetFromEnd,
};

/// Writes the data to be inserted into the stream that it is given.
using StreamWriteCB = std::function<bool(Stream*)>;

Stream* file_stream_alloc(Storage* storage);
/// Closes the file if it is open.
void stream_free(Stream* stream);
using StreamPtr = vesk::Owned<Stream, stream_free>;

bool file_stream_open(Stream* stream, const char* path, FS_AccessMode access_mode,
                      FS_OpenMode open_mode);
/// False when the last data could not be written.
bool file_stream_close(Stream* stream);
FS_Error file_stream_get_error(Stream* stream);

bool stream_eof(Stream* stream);
/// Empties the stream.
void stream_clean(Stream* stream);
/// A target outside the stream moves to the nearer end and gives false.
bool stream_seek(Stream* stream, int32_t offset, StreamOffset offset_type);
bool stream_rewind(Stream* stream);
size_t stream_tell(Stream* stream);
size_t stream_size(Stream* stream);
size_t stream_write(Stream* stream, const uint8_t* data, size_t size);
size_t stream_read(Stream* stream, uint8_t* data, size_t size);

/// Replaces up to `delete_size` bytes at the position with what `write_callback` (may be empty)
/// writes, and leaves the position after them. A file is copied to "/ext/.scratch*.pad" and back;
/// should the way back fail, that copy stays, as it is then the only whole one.
bool stream_delete_and_insert(Stream* stream, size_t delete_size,
                              const StreamWriteCB& write_callback);

/// Copies up to `size` bytes between the current positions and returns the count.
size_t stream_copy(Stream* from, Stream* to, size_t size);
/// Rewinds both and copies all of `from`.
size_t stream_copy_full(Stream* from, Stream* to);
