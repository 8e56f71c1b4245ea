/*
 * Moves bytes through a ring in which `first` is the oldest byte and `count` the number stored.
 * Send and receive each wait on their own list, move what they can inside one critical section,
 * then wake the other side and notify the event loop link. In an interrupt, or with interrupts
 * masked, the time-out becomes 0.
 */
#include <cstring>

#include "lib/vesk/internal.h"

using vesk::checked;

struct VeskStreamBuffer {
    size_t capacity;
    size_t trigger_level;
    std::unique_ptr<uint8_t[]> buffer;
    size_t first = 0;
    size_t count = 0;
    kernel::WaitList senders;
    kernel::WaitList receivers;
    VeskEventLoopLink event_loop_link;

    bool readable() const { return count > 0; }
    bool writable() const { return count < capacity; }
    size_t space() const { return capacity - count; }

    // Needs `length <= space()`, or unread bytes are overwritten. With capacity 8, `first` 5 and
    // `count` 1, four bytes start at index 6: two go to 6 and 7, the other two to 0 and 1.
    void push(const uint8_t* data, size_t length) {
        const size_t end = (first + count) % capacity;
        const size_t straight = std::min(length, capacity - end);
        std::memcpy(&buffer[end], data, straight);
        std::memcpy(&buffer[0], data + straight, length - straight);
        count += length;
    }

    // Needs `length <= count`. With capacity 8 and `first` 6, four bytes come from 6, 7, 0 and 1,
    // and `first` becomes 2.
    void pop(uint8_t* data, size_t length) {
        const size_t straight = std::min(length, capacity - first);
        std::memcpy(data, &buffer[first], straight);
        std::memcpy(data + straight, &buffer[0], length - straight);
        first = (first + length) % capacity;
        count -= length;
    }
};

const VeskEventLoopContract vesk_stream_buffer_event_loop_contract =
    vesk::contract_of<VeskStreamBuffer>();

VeskStreamBuffer* vesk_stream_buffer_alloc(size_t size, size_t trigger_level) {
    vesk_check(size > 0 && trigger_level <= size);
    return new VeskStreamBuffer{size, trigger_level, std::make_unique<uint8_t[]>(size)};
}

void vesk_stream_buffer_free(VeskStreamBuffer* buffer) {
    delete &checked(buffer);
}

size_t vesk_stream_buffer_send(VeskStreamBuffer* buffer, const void* data, size_t length,
                               VeskWait timeout) {
    // More than `capacity` can never be free, so without this limit a larger send would always
    // wait out its time-out.
    const size_t wanted = std::min(length, checked(buffer).capacity);
    if (vesk_kernel_is_irq_or_masked()) timeout = 0;

    const kernel::Critical section;
    // The result is not needed: after a time-out, whatever fits is still written.
    buffer->senders.wait_until(section, timeout, [=] { return buffer->space() >= wanted; });
    length = std::min(length, buffer->space());
    if (length == 0) return 0;

    buffer->push(static_cast<const uint8_t*>(data), length);
    // With a level of 4 and 3 bytes stored, a sleeping reader is left alone; when its own time-out
    // ends it still gets those 3.
    if (buffer->count >= buffer->trigger_level) {
        buffer->receivers.wake_all();
        vesk_event_loop_link_notify(&buffer->event_loop_link, VeskEventLoopEventIn);
    }
    return length;
}

size_t vesk_stream_buffer_receive(VeskStreamBuffer* buffer, void* data, size_t length,
                                  VeskWait timeout) {
    vesk_check(buffer);
    if (length == 0 || vesk_kernel_is_irq_or_masked()) timeout = 0;

    const kernel::Critical section;
    buffer->receivers.wait_until(section, timeout, [=] { return buffer->readable(); });
    length = std::min(length, buffer->count);
    if (length == 0) return 0;

    buffer->pop(static_cast<uint8_t*>(data), length);
    // Senders wait for different amounts, so waking just one could pick one that still does not
    // fit while another would.
    buffer->senders.wake_all();
    vesk_event_loop_link_notify(&buffer->event_loop_link, VeskEventLoopEventOut);
    return length;
}

size_t vesk_stream_buffer_bytes_available(VeskStreamBuffer* buffer) {
    const kernel::Critical section;
    return checked(buffer).count;
}

size_t vesk_stream_buffer_spaces_available(VeskStreamBuffer* buffer) {
    const kernel::Critical section;
    return checked(buffer).space();
}

VeskStatus vesk_stream_buffer_reset(VeskStreamBuffer* buffer) {
    const kernel::Critical section;
    if (!checked(buffer).senders.empty() || !buffer->receivers.empty()) return VeskStatusError;
    // `first` may stay where it is, since an empty ring can begin at any index.
    buffer->count = 0;
    vesk_event_loop_link_notify(&buffer->event_loop_link, VeskEventLoopEventOut);
    return VeskStatusOk;
}
