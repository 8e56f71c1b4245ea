/*
 * Describes the heap's single region and answers for a static pool with nothing in it, so
 * allocation yields null and both sizes are 0.
 */
#include "vesk_hal/memory.h"

#include "lib/vesk/check.h"
#include "platform/memory.h"

const VeskHalMemoryRegion* vesk_hal_memory_get_region(uint32_t index) {
    vesk_check(index == VeskHalMemoryRegionIdHeap);
    // Built on the first call; later calls return the same object.
    static const VeskHalMemoryRegion heap{platform::memory::heap_region().data(),
                                          platform::memory::heap_region().size()};
    return &heap;
}

VeskHalMemoryHeapTrackMode vesk_hal_memory_get_heap_track_mode() {
    return VeskHalMemoryHeapTrackModeNone;
}

void* vesk_hal_memory_alloc(size_t) {
    return nullptr;
}

size_t vesk_hal_memory_get_free() {
    return 0;
}

size_t vesk_hal_memory_max_pool_block() {
    return 0;
}
