/// The processor core: cycle counter, debug interface, reset, and jumps into other images.
#pragma once

#include <cstdint>

enum VeskHalCortexJumpType : uint8_t {
    /// The boot loader in system memory.
    VeskHalCortexJumpDFU,
    VeskHalCortexJumpSRAM,
    VeskHalCortexJumpFlash,
};

void vesk_hal_cortex_init_early();
[[noreturn]] void vesk_hal_cortex_system_reset();
[[noreturn]] void vesk_hal_cortex_jump(VeskHalCortexJumpType target);

/// Wraps every 26.8 s at full speed.
uint32_t vesk_hal_cpu_get_cycle_count();
uint32_t vesk_hal_cpu_get_cycles_per_us();

/// Whether a debugger stays connected through the low-power modes.
void vesk_hal_debug_enable();
void vesk_hal_debug_disable();
