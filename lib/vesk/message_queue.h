/// A first-in, first-out queue of fixed-size messages, copied in and out. Interrupts may put, get
/// and peek with a time-out of 0.
#pragma once

#include <optional>
#include <type_traits>

#include "lib/vesk/base.h"

struct VeskMessageQueue;

VeskMessageQueue* vesk_message_queue_alloc(uint32_t msg_count, uint32_t msg_size);
void vesk_message_queue_free(VeskMessageQueue* queue);
VeskStatus vesk_message_queue_put(VeskMessageQueue* queue, const void* msg, VeskWait timeout);
VeskStatus vesk_message_queue_get(VeskMessageQueue* queue, void* msg_out, VeskWait timeout);
VeskStatus vesk_message_queue_peek(VeskMessageQueue* queue, void* msg_out, VeskWait timeout);
uint32_t vesk_message_queue_get_count(VeskMessageQueue* queue);
uint32_t vesk_message_queue_get_space(VeskMessageQueue* queue);
VeskStatus vesk_message_queue_reset(VeskMessageQueue* queue);

namespace vesk {

template <class T>
class Queue {
    static_assert(std::is_trivially_copyable_v<T>, "messages are copied as bytes");

public:
    explicit Queue(uint32_t depth) : queue_{vesk_message_queue_alloc(depth, sizeof(T))} {}

    bool put(const T& message, VeskWait timeout = VeskWaitForever) {
        return vesk_message_queue_put(handle(), &message, timeout) == VeskStatusOk;
    }

    std::optional<T> get(VeskWait timeout = VeskWaitForever) {
        T message;
        if (vesk_message_queue_get(handle(), &message, timeout) != VeskStatusOk) return {};
        return message;
    }

    uint32_t count() const { return vesk_message_queue_get_count(handle()); }
    uint32_t space() const { return vesk_message_queue_get_space(handle()); }
    void reset() { vesk_message_queue_reset(handle()); }
    VeskMessageQueue* handle() const { return queue_.get(); }

private:
    Owned<VeskMessageQueue, vesk_message_queue_free> queue_;
};

} // namespace vesk
