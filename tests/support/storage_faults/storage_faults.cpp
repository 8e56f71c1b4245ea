/*
 * Lets one chosen storage call fail: the linker routes six client functions to the wrappers below,
 * which call the real ones. with_storage_fault arms a kind of call and a count, and the wrappers
 * ask strikes whether their turn has come. The error comes from the real function, which is handed
 * a bad path, a closed handle or a shorter size.
 */
#include "tests/support/storage_faults/storage_faults.h"

#include "lib/storage/storage.h"

namespace {

using test::StorageCall;

std::optional<StorageCall> armed;
unsigned calls_to_pass = 0;

bool strikes(StorageCall call) {
    // With good_calls at 2, the first two calls see 2 and 1 and pass, and the third sees 0 and
    // fails. Calls of another kind are not counted, because the first test already ends the
    // condition.
    if (armed != call || calls_to_pass-- > 0) return false;
    armed.reset();
    return true;
}

/// The service itself refuses this path, as it does a handle that was closed beforehand.
constexpr char kNoVolume[] = "/nowhere";

} // namespace

bool test::with_storage_fault(StorageCall call, unsigned good_calls,
                              const std::function<void()>& action) {
    armed = call;
    calls_to_pass = good_calls;
    action();
    const bool has_struck = !armed;
    // Disarms a fault that has not struck, so that it cannot hit a later call.
    armed.reset();
    return has_struck;
}

// The linker's --wrap goes by mangled names; CMakeLists.txt reads them from these lines.
#define WRAP(name, symbol)                                                                         \
    decltype(storage_##name) real_##name asm("__real_" #symbol);                                   \
    decltype(storage_##name) wrap_##name asm("__wrap_" #symbol)

WRAP(file_open, _Z17storage_file_openP4FilePKc13FS_AccessMode11FS_OpenMode);
WRAP(file_read, _Z17storage_file_readP4FilePvm);
WRAP(file_write, _Z18storage_file_writeP4FilePKvm);
WRAP(file_close, _Z18storage_file_closeP4File);
WRAP(dir_open, _Z16storage_dir_openP4FilePKc);
WRAP(dir_read, _Z16storage_dir_readP4FileP8FileInfoPct);

bool wrap_file_open(File* file, const char* path, FS_AccessMode access, FS_OpenMode mode) {
    return real_file_open(file, strikes(StorageCall::Open) ? kNoVolume : path, access, mode);
}

size_t wrap_file_read(File* file, void* buffer, size_t size) {
    if (strikes(StorageCall::Read)) real_file_close(file);
    return real_file_read(file, buffer, size);
}

size_t wrap_file_write(File* file, const void* buffer, size_t size) {
    // An empty write is not counted, since taking one byte from 0 would wrap; a write of 512
    // becomes 511.
    return real_file_write(file, buffer, size > 0 && strikes(StorageCall::Write) ? size - 1 : size);
}

bool wrap_file_close(File* file) {
    // The first close releases the handle, and the caller gets the result of closing it again.
    if (strikes(StorageCall::Close)) real_file_close(file);
    return real_file_close(file);
}

bool wrap_dir_open(File* file, const char* path) {
    return real_dir_open(file, strikes(StorageCall::OpenFolder) ? kNoVolume : path);
}

bool wrap_dir_read(File* file, FileInfo* info, char* name, uint16_t name_size) {
    if (strikes(StorageCall::ReadFolder)) storage_dir_close(file);
    return real_dir_read(file, info, name, name_size);
}
