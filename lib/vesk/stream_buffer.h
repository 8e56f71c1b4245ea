/// A byte stream between threads, or to or from an interrupt (which never waits).
#pragma once

#include <span>

#include "lib/vesk/base.h"

struct VeskStreamBuffer;

/// A waiting reader is woken once `trigger_level` bytes are available.
VeskStreamBuffer* vesk_stream_buffer_alloc(size_t size, size_t trigger_level);
void vesk_stream_buffer_free(VeskStreamBuffer* buffer);

/// Waits until `length` bytes fit (or the buffer is empty, if it is smaller than that), then
/// writes what fits. Returns the bytes written.
size_t vesk_stream_buffer_send(VeskStreamBuffer* buffer, const void* data, size_t length,
                               VeskWait timeout);

/// Waits only if the buffer is empty. Returns the bytes read.
size_t vesk_stream_buffer_receive(VeskStreamBuffer* buffer, void* data, size_t length,
                                  VeskWait timeout);

size_t vesk_stream_buffer_bytes_available(VeskStreamBuffer* buffer);
size_t vesk_stream_buffer_spaces_available(VeskStreamBuffer* buffer);

/// Refused while a thread waits on the buffer.
VeskStatus vesk_stream_buffer_reset(VeskStreamBuffer* buffer);

namespace vesk {

class StreamBuffer {
public:
    explicit StreamBuffer(size_t size, size_t trigger_level = 1)
        : buffer_{vesk_stream_buffer_alloc(size, trigger_level)} {}

    size_t send(std::span<const uint8_t> data, VeskWait timeout) {
        return vesk_stream_buffer_send(handle(), data.data(), data.size(), timeout);
    }

    size_t receive(std::span<uint8_t> data, VeskWait timeout) {
        return vesk_stream_buffer_receive(handle(), data.data(), data.size(), timeout);
    }

    size_t available() const { return vesk_stream_buffer_bytes_available(handle()); }
    size_t space() const { return vesk_stream_buffer_spaces_available(handle()); }
    bool reset() { return vesk_stream_buffer_reset(handle()) == VeskStatusOk; }
    VeskStreamBuffer* handle() const { return buffer_.get(); }

private:
    Owned<VeskStreamBuffer, vesk_stream_buffer_free> buffer_;
};

} // namespace vesk
