#include <cstring>

#include "lib/vesk/internal.h"

using vesk::checked;

struct VeskMessageQueue {
    uint32_t capacity;
    uint32_t message_size;
    std::unique_ptr<std::byte[]> buffer;
    uint32_t first = 0;
    uint32_t count = 0;
    kernel::WaitList senders;
    kernel::WaitList receivers;
    VeskEventLoopLink event_loop_link;

    bool readable() const { return count > 0; }
    bool writable() const { return count < capacity; }
    std::byte* slot(uint32_t index) { return &buffer[(first + index) % capacity * message_size]; }
};

const VeskEventLoopContract vesk_message_queue_event_loop_contract =
    vesk::contract_of<VeskMessageQueue>();

namespace {

bool valid_request(const void* message, VeskWait timeout) {
    return message && (timeout == 0 || !vesk_kernel_is_irq_or_masked());
}

enum class Receive { Take, Peek };

VeskStatus receive(VeskMessageQueue& queue, void* out, VeskWait timeout, Receive mode) {
    if (!valid_request(out, timeout)) return VeskStatusErrorParameter;

    const kernel::Critical section;
    if (!queue.receivers.wait_until(section, timeout, [&] { return queue.readable(); })) {
        return vesk::wait_failure(timeout);
    }

    std::memcpy(out, queue.slot(0), queue.message_size);
    if (mode == Receive::Peek) {
        queue.receivers.wake_one();
        return VeskStatusOk;
    }
    queue.first = (queue.first + 1) % queue.capacity;
    --queue.count;
    queue.senders.wake_one();
    vesk_event_loop_link_notify(&queue.event_loop_link, VeskEventLoopEventOut);
    return VeskStatusOk;
}

} // namespace

VeskMessageQueue* vesk_message_queue_alloc(uint32_t msg_count, uint32_t msg_size) {
    vesk_check(!vesk_kernel_is_irq_or_masked() && msg_count > 0 && msg_size > 0);
    return new VeskMessageQueue{msg_count, msg_size,
                                std::make_unique<std::byte[]>(size_t{msg_count} * msg_size)};
}

void vesk_message_queue_free(VeskMessageQueue* queue) {
    vesk_check(!vesk_kernel_is_irq_or_masked());
    delete &checked(queue);
}

VeskStatus vesk_message_queue_put(VeskMessageQueue* queue, const void* msg, VeskWait timeout) {
    vesk_check(queue);
    if (!valid_request(msg, timeout)) return VeskStatusErrorParameter;

    const kernel::Critical section;
    if (!queue->senders.wait_until(section, timeout, [queue] { return queue->writable(); })) {
        return vesk::wait_failure(timeout);
    }

    std::memcpy(queue->slot(queue->count++), msg, queue->message_size);
    queue->receivers.wake_one();
    vesk_event_loop_link_notify(&queue->event_loop_link, VeskEventLoopEventIn);
    return VeskStatusOk;
}

VeskStatus vesk_message_queue_get(VeskMessageQueue* queue, void* msg_out, VeskWait timeout) {
    return receive(checked(queue), msg_out, timeout, Receive::Take);
}

VeskStatus vesk_message_queue_peek(VeskMessageQueue* queue, void* msg_out, VeskWait timeout) {
    return receive(checked(queue), msg_out, timeout, Receive::Peek);
}

uint32_t vesk_message_queue_get_count(VeskMessageQueue* queue) {
    const kernel::Critical section;
    return checked(queue).count;
}

uint32_t vesk_message_queue_get_space(VeskMessageQueue* queue) {
    return checked(queue).capacity - vesk_message_queue_get_count(queue);
}

VeskStatus vesk_message_queue_reset(VeskMessageQueue* queue) {
    vesk_check(queue);
    if (vesk_kernel_is_irq_or_masked()) return VeskStatusErrorISR;

    const kernel::Critical section;
    queue->count = 0;
    queue->senders.wake_all();
    vesk_event_loop_link_notify(&queue->event_loop_link, VeskEventLoopEventOut);
    return VeskStatusOk;
}
