/// Makes one chosen call of the storage client fail, for tests of the libraries above it. A fault
/// of the card cannot be aimed that well, because the file system caches and groups its transfers.
#pragma once

#include <functional>

namespace test {

enum class StorageCall {
    Open,
    Read,
    Write, ///< Takes all but the last byte, as a volume that has just filled up.
    Close,
    OpenFolder,
    ReadFolder,
};

/// Runs `action`, in which the call after `good_calls` of its kind fails. False if it never came.
bool with_storage_fault(StorageCall call, unsigned good_calls, const std::function<void()>& action);

} // namespace test
