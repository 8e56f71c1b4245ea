/// What the runtime needs of the board that it runs on. The HAL supplies these functions, so the
/// runtime names none of the HAL's headers and links nothing above itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vesk::board {

/// The core's cycle counter, and how far it counts in a microsecond.
uint32_t cycle_count();
uint32_t cycles_per_us();

/// Keeps the debug interface alive in the low-power modes.
void debug_enable();
[[noreturn]] void reset();

/// The name of an interrupt in the vector table; null if it has none.
const char* interrupt_name(uint32_t exception_number);
/// Cycles spent in interrupts since the start.
uint32_t time_in_interrupts();

/// Whether `address` lies in the flash of the image, where a text outlives a reset.
bool in_flash(uint32_t address);
/// The word of the backup-SRAM record that tells the next start why this one ended.
void set_fault_data(uint32_t value);

/// The memory that the heap manages.
std::span<std::byte> heap_region();

/// Which threads have their allocations traced.
enum class HeapTrace : uint8_t {
    None,
    Main, ///< The main thread of each app.
    Tree, ///< That thread and the threads that it starts.
    All,
};
HeapTrace heap_trace();

/// The static pool.
void* pool_alloc(size_t size);
size_t pool_free();
size_t pool_max_block();

} // namespace vesk::board
