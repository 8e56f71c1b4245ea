#pragma once
/// A two-way byte channel between two threads. Each end is a `PipeSide` and is freed on its own.
/// Closing or freeing either side breaks the pipe for good; what is buffered can still be read.

#include "lib/vesk/vesk.h"

#include <cstddef>

struct PipeSide;

enum PipeState {
    PipeStateOpen,
    PipeStateBroken,
};

/// The buffer that one side reads from.
struct PipeSideReceiveSettings {
    size_t capacity = 0;
    size_t trigger_level = 1; ///< Bytes that must be waiting before a blocked reader wakes.
};

/// The caller owns both sides.
struct PipeSideBundle {
    PipeSide* alices_side = nullptr;
    PipeSide* bobs_side = nullptr;
};

PipeSideBundle pipe_alloc(size_t capacity, size_t trigger_level);
PipeSideBundle pipe_alloc_ex(PipeSideReceiveSettings alice, PipeSideReceiveSettings bob);
/// The side must not be attached to an event loop.
void pipe_free(PipeSide* side);
using PipeSidePtr = vesk::Owned<PipeSide, pipe_free>;

PipeState pipe_state(PipeSide* side);
void pipe_close(PipeSide* side);

/// Both block until all `length` bytes are moved or the pipe is broken, which they notice within
/// 100 ms, and return the count. Where waiting is impossible (an interrupt, the crash report)
/// `pipe_send` writes what fits.
size_t pipe_send(PipeSide* side, const void* data, size_t length);
size_t pipe_receive(PipeSide* side, void* data, size_t length);

size_t pipe_bytes_available(PipeSide* side);
size_t pipe_spaces_available(PipeSide* side);

/// Makes `side` the standard input and output of the calling thread.
void pipe_install_as_stdio(PipeSide* side);

/// The functions from here on belong to the thread of the event loop, which also runs the
/// callbacks.
void pipe_attach_to_event_loop(PipeSide* side, VeskEventLoop* event_loop);
void pipe_detach_from_event_loop(PipeSide* side);

using PipeSideCallback = void (*)(PipeSide* side, void* context);
using PipeSideDataArrivedCallback = PipeSideCallback;
using PipeSideSpaceFreedCallback = PipeSideCallback;
using PipeSideBrokenCallback = PipeSideCallback;

void pipe_set_callback_context(PipeSide* side, void* context);

/// The side must be attached. A null callback unsubscribes. `flags` may hold
/// `VeskEventLoopEventFlagEdge` and `VeskEventLoopEventFlagOnce`; without them a callback comes on
/// every turn of the loop while its condition lasts, which for a broken pipe is for ever.
void pipe_set_data_arrived_callback(PipeSide* side, PipeSideDataArrivedCallback callback,
                                    uint32_t flags = 0);
void pipe_set_space_freed_callback(PipeSide* side, PipeSideSpaceFreedCallback callback,
                                   uint32_t flags = 0);
void pipe_set_broken_callback(PipeSide* side, PipeSideBrokenCallback callback, uint32_t flags = 0);
