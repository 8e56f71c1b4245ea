#include "lib/containers/pipe.h"

#include <array>

namespace {

/// How long a blocked transfer waits before it looks at the pipe's state again.
constexpr VeskWait kStateCheckPeriod = vesk_ms_to_ticks(100);

enum PipeRole : size_t { PipeRoleAlice, PipeRoleBob };

/// Lives until both sides are freed. The arrays are indexed by `PipeRole`.
struct PipeShared {
    PipeShared(PipeSideReceiveSettings alice, PipeSideReceiveSettings bob)
        : inbound{vesk::StreamBuffer{alice.capacity, alice.trigger_level},
                  vesk::StreamBuffer{bob.capacity, bob.trigger_level}} {}

    std::array<vesk::StreamBuffer, 2> inbound;
    /// Full while the pipe is open; an event loop sees the break as room in the semaphore. There is
    /// one for each side because an object can serve only one loop.
    std::array<vesk::Semaphore, 2> presence{vesk::Semaphore{1, 1}, vesk::Semaphore{1, 1}};
};

} // namespace

struct PipeSide {
    PipeRole role;
    std::shared_ptr<PipeShared> shared;
    VeskEventLoop* event_loop = nullptr;
    void* callback_context = nullptr;
    PipeSideDataArrivedCallback on_data_arrived = nullptr;
    PipeSideSpaceFreedCallback on_space_freed = nullptr;
    PipeSideBrokenCallback on_pipe_broken = nullptr;

    VeskStreamBuffer* receiving() const { return shared->inbound[role].handle(); }
    VeskStreamBuffer* sending() const { return shared->inbound[1 - role].handle(); }
    VeskSemaphore* presence() const { return shared->presence[role].handle(); }
};

namespace {

/// Repeats `step(done, timeout)` until `length` bytes are moved. The state is read before each
/// step, so that what was sent just before a break is still received.
template <typename Step>
size_t transfer(PipeSide* side, size_t length, Step step) {
    size_t done = 0;
    while (done < length) {
        const bool is_broken = pipe_state(side) == PipeStateBroken;
        const size_t moved = step(done, is_broken ? 0 : kStateCheckPeriod);
        if (moved == 0 && is_broken) break;
        done += moved;
    }
    return done;
}

void unsubscribe(PipeSide* side, VeskEventLoopObject* object) {
    if (vesk_event_loop_is_subscribed(side->event_loop, object)) {
        vesk_event_loop_unsubscribe(side->event_loop, object);
    }
}

template <PipeSideCallback PipeSide::*Slot, typename Object, typename Subscribe>
void set_callback(PipeSide* side, PipeSideCallback callback, Object* (PipeSide::*watched)() const,
                  Subscribe subscribe, VeskEventLoopEvent direction, uint32_t flags) {
    vesk_check(side && side->event_loop && (flags & VeskEventLoopEventMask) == 0);
    Object* const object = (side->*watched)();
    unsubscribe(side, object);
    side->*Slot = callback;
    if (!callback) return;
    const auto notify = [](VeskEventLoopObject*, void* context) {
        auto* const self = static_cast<PipeSide*>(context);
        (self->*Slot)(self, self->callback_context);
    };
    subscribe(side->event_loop, object, direction | flags, notify, side);
}

} // namespace

PipeSideBundle pipe_alloc(size_t capacity, size_t trigger_level) {
    return pipe_alloc_ex({capacity, trigger_level}, {capacity, trigger_level});
}

PipeSideBundle pipe_alloc_ex(PipeSideReceiveSettings alice, PipeSideReceiveSettings bob) {
    const auto shared = std::make_shared<PipeShared>(alice, bob);
    return {new PipeSide{PipeRoleAlice, shared}, new PipeSide{PipeRoleBob, shared}};
}

void pipe_free(PipeSide* side) {
    vesk_check(side && !side->event_loop);
    pipe_close(side);
    delete side;
}

PipeState pipe_state(PipeSide* side) {
    vesk_check(side);
    return side->shared->presence[PipeRoleAlice].count() == 1 ? PipeStateOpen : PipeStateBroken;
}

void pipe_close(PipeSide* side) {
    vesk_check(side);
    // A thread woken by the first semaphore may free either side at once.
    const std::shared_ptr<PipeShared> shared = side->shared;
    for (vesk::Semaphore& presence : shared->presence) presence.acquire(0);
}

size_t pipe_send(PipeSide* side, const void* data, size_t length) {
    vesk_check(side);
    const auto step = [&](size_t done, VeskWait timeout) {
        return vesk_stream_buffer_send(side->sending(), static_cast<const uint8_t*>(data) + done,
                                       length - done, timeout);
    };
    return vesk_kernel_is_irq_or_masked() && length > 0 ? step(0, 0) : transfer(side, length, step);
}

size_t pipe_receive(PipeSide* side, void* data, size_t length) {
    vesk_check(side);
    return transfer(side, length, [&](size_t done, VeskWait timeout) {
        return vesk_stream_buffer_receive(side->receiving(), static_cast<uint8_t*>(data) + done,
                                          length - done, timeout);
    });
}

size_t pipe_bytes_available(PipeSide* side) {
    vesk_check(side);
    return vesk_stream_buffer_bytes_available(side->receiving());
}

size_t pipe_spaces_available(PipeSide* side) {
    vesk_check(side);
    return vesk_stream_buffer_spaces_available(side->sending());
}

void pipe_install_as_stdio(PipeSide* side) {
    vesk_check(side);
    const auto write = [](const char* data, size_t size, void* context) {
        pipe_send(static_cast<PipeSide*>(context), data, size);
    };
    const auto read = [](char* buffer, size_t size, VeskWait, void* context) {
        return pipe_receive(static_cast<PipeSide*>(context), buffer, size);
    };
    vesk_thread_set_stdout_callback(write, side);
    vesk_thread_set_stdin_callback(read, side);
}

void pipe_attach_to_event_loop(PipeSide* side, VeskEventLoop* event_loop) {
    vesk_check(side && event_loop && !side->event_loop);
    side->event_loop = event_loop;
}

void pipe_detach_from_event_loop(PipeSide* side) {
    vesk_check(side && side->event_loop);
    unsubscribe(side, side->receiving());
    unsubscribe(side, side->sending());
    unsubscribe(side, side->presence());
    side->event_loop = nullptr;
}

void pipe_set_callback_context(PipeSide* side, void* context) {
    vesk_check(side);
    side->callback_context = context;
}

void pipe_set_data_arrived_callback(PipeSide* side, PipeSideDataArrivedCallback callback,
                                    uint32_t flags) {
    set_callback<&PipeSide::on_data_arrived>(side, callback, &PipeSide::receiving,
                                             vesk_event_loop_subscribe_stream_buffer,
                                             VeskEventLoopEventIn, flags);
}

void pipe_set_space_freed_callback(PipeSide* side, PipeSideSpaceFreedCallback callback,
                                   uint32_t flags) {
    set_callback<&PipeSide::on_space_freed>(side, callback, &PipeSide::sending,
                                            vesk_event_loop_subscribe_stream_buffer,
                                            VeskEventLoopEventOut, flags);
}

void pipe_set_broken_callback(PipeSide* side, PipeSideBrokenCallback callback, uint32_t flags) {
    set_callback<&PipeSide::on_pipe_broken>(side, callback, &PipeSide::presence,
                                            vesk_event_loop_subscribe_semaphore,
                                            VeskEventLoopEventOut, flags);
}
