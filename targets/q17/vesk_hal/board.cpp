/// The runtime's view of the board, in terms of the HAL.
#include "lib/vesk/board.h"

#include "vesk_hal/cortex.h"
#include "vesk_hal/flash.h"
#include "vesk_hal/interrupt.h"
#include "vesk_hal/memory.h"
#include "vesk_hal/nvm.h"
#include "vesk_hal/power.h"

namespace vesk::board {

// The count is 32 bits wide and wraps, so measure spans by unsigned subtraction.
uint32_t cycle_count() {
    return vesk_hal_cpu_get_cycle_count();
}

uint32_t cycles_per_us() {
    return vesk_hal_cpu_get_cycles_per_us();
}

void debug_enable() {
    vesk_hal_debug_enable();
}

void reset() {
    vesk_hal_power_reset();
}

const char* interrupt_name(uint32_t exception_number) {
    return vesk_hal_interrupt_get_name(exception_number);
}

uint32_t time_in_interrupts() {
    return vesk_hal_interrupt_get_time_in_isr_total();
}

// Both ends of the range count as inside.
bool in_flash(uint32_t address) {
    return address >= vesk_hal_flash_get_base() && address <= vesk_hal_flash_get_free_end_address();
}

void set_fault_data(uint32_t value) {
    vesk_hal_nvm_set_fault_data(value);
}

// The region is dereferenced without a check, so the HAL must always describe a heap.
std::span<std::byte> heap_region() {
    const VeskHalMemoryRegion& region = *vesk_hal_memory_get_region(VeskHalMemoryRegionIdHeap);
    return {static_cast<std::byte*>(region.start), region.size_bytes};
}

// Maps the HAL's enum by name, so the numeric values of the two enums need not agree.
HeapTrace heap_trace() {
    switch (vesk_hal_memory_get_heap_track_mode()) {
    case VeskHalMemoryHeapTrackModeNone: return HeapTrace::None;
    case VeskHalMemoryHeapTrackModeMain: return HeapTrace::Main;
    case VeskHalMemoryHeapTrackModeTree: return HeapTrace::Tree;
    case VeskHalMemoryHeapTrackModeAll: return HeapTrace::All;
    }
    // Reached only if the stored mode is none of the four enumerators; it then counts as no
    // tracing.
    return HeapTrace::None;
}

void* pool_alloc(size_t size) {
    return vesk_hal_memory_alloc(size);
}

// Reports how much of the pool is free; it does not release a block from pool_alloc.
size_t pool_free() {
    return vesk_hal_memory_get_free();
}

// The largest single block, which can be smaller than the total of pool_free when the free space
// is split up.
size_t pool_max_block() {
    return vesk_hal_memory_max_pool_block();
}

} // namespace vesk::board
