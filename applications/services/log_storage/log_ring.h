/// The most recent bytes of a log. One thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

/// At most two pieces, oldest first; valid until the next capture.
using LogStorageBaseSnapshot = std::array<std::string_view, 2>;

class LogStorageBase {
public:
    explicit LogStorageBase(size_t size) : buffer_(size, '\0') {}

    /// A chunk larger than the whole ring is dropped.
    void log_storage_base_internal_capture(std::string_view chunk);

    /// Whole lines only: neither the remains of an overwritten line nor one still being written.
    LogStorageBaseSnapshot log_storage_base_internal_snapshot() const;

private:
    std::string buffer_;
    size_t head_idx_ = 0;
    bool did_wrap_ = false;
};
