/// Memory protection: turns writes through null pointers and stack overflows into faults.
#pragma once

#include <cstdint>

enum VeskHalMpuRegion : uint8_t {
    VeskHalMpuRegionNull,
    VeskHalMpuRegionStack,
    VeskHalMpuRegionBkpSram,
};

void vesk_hal_mpu_init_early();
void vesk_hal_mpu_enable();
void vesk_hal_mpu_disable();

/// `address` and `size` are multiples of 32.
void vesk_hal_mpu_protect_no_access(VeskHalMpuRegion region, uint32_t address, uint32_t size);
void vesk_hal_mpu_protect_read_only(VeskHalMpuRegion region, uint32_t address, uint32_t size);
void vesk_hal_mpu_configure_bkpsram(VeskHalMpuRegion region, uint32_t address, uint32_t size);

/// Guards 32 bytes at the bottom of `stack`. The kernel calls it at every switch.
void vesk_hal_mpu_set_stack_protection(const void* stack);
