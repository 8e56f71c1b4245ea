/// The memory that this target gives to the heap.
#pragma once

#include <cstddef>
#include <cstdint>

struct VeskHalMemoryRegion {
    void* start;
    size_t size_bytes;
};

enum VeskHalMemoryRegionId : uint8_t { VeskHalMemoryRegionIdHeap };

/// Which threads have their allocations traced.
enum VeskHalMemoryHeapTrackMode : uint8_t {
    VeskHalMemoryHeapTrackModeNone,
    /// The main thread of each app.
    VeskHalMemoryHeapTrackModeMain,
    /// That thread and the threads that it starts.
    VeskHalMemoryHeapTrackModeTree,
    VeskHalMemoryHeapTrackModeAll,
};

const VeskHalMemoryRegion* vesk_hal_memory_get_region(uint32_t index);
VeskHalMemoryHeapTrackMode vesk_hal_memory_get_heap_track_mode();

/// The static pool, which is empty on this target.
void* vesk_hal_memory_alloc(size_t size);
size_t vesk_hal_memory_get_free();
size_t vesk_hal_memory_max_pool_block();
