/*
 * Programs the memory protection regions that catch null writes and stack overflows and set how
 * backup SRAM is accessed. Every region goes through one helper, which switches the unit off,
 * writes the region and switches it on again. Early initialization fills the attribute table
 * first, because regions refer to it by index; after that the stack region is moved by each call
 * that names a new stack.
 */
#include "vesk_hal/mpu.h"

#include "lib/vesk/check.h"
#include "lib/vesk/log.h"
#include "platform/cpu.h"
#include "platform/memory.h"
#include "platform/mpu.h"

using platform::mpu::Access;

namespace {

constexpr char TAG[] = "MPU";
constexpr uint32_t kGranule = 32;
constexpr uint32_t kNullRegionSize = 0x100000;

// The values are indexes into the attribute table that early initialization fills.
enum Attribute : uint8_t { NoAccess, ReadOnly, BackupSram };
constexpr uint8_t kStronglyOrderedDevice = 0x00;
// Normal memory, not cached at the inner or outer level.
constexpr uint8_t kNormalUncached = 0x44;

void program(VeskHalMpuRegion region, uint32_t address, uint32_t size, Access access,
             Attribute attribute) {
    // A size of 0 would put the limit below the base.
    vesk_assert(address % kGranule == 0 && size % kGranule == 0 && size > 0);
    // The region must not be in force while it is being rewritten.
    vesk_hal_mpu_disable();
    platform::mpu::set_region(region, {
                                          .base = address,
                                          .limit = address + size - 1,
                                          .access = access,
                                          .executable = access == Access::ReadOnly,
                                          .attribute_index = attribute,
                                      });
    // Leaves protection on even if it was off before the call.
    vesk_hal_mpu_enable();
}

} // namespace

void vesk_hal_mpu_init_early() {
    platform::mpu::set_attribute(NoAccess, kStronglyOrderedDevice);
    platform::mpu::set_attribute(ReadOnly, kStronglyOrderedDevice);
    platform::mpu::set_attribute(BackupSram, kNormalUncached);
    vesk_hal_mpu_protect_no_access(VeskHalMpuRegionNull, 0, kNullRegionSize);
    vesk_hal_mpu_configure_bkpsram(VeskHalMpuRegionBkpSram, platform::memory::kBackupSramBase,
                                   platform::memory::kBackupSramSize);
    VESK_LOG_I(TAG, "Initialization successful");
}

void vesk_hal_mpu_enable() {
    platform::mpu::set_enabled(true);
    // Makes the new settings hold for the accesses that follow.
    platform::cpu::memory_barrier();
}

void vesk_hal_mpu_disable() {
    // Lets earlier accesses finish under the old settings.
    platform::cpu::memory_barrier();
    platform::mpu::set_enabled(false);
}

void vesk_hal_mpu_protect_no_access(VeskHalMpuRegion region, uint32_t address, uint32_t size) {
    // The strictest that this architecture offers.
    program(region, address, size, Access::PrivilegedReadOnly, NoAccess);
}

void vesk_hal_mpu_protect_read_only(VeskHalMpuRegion region, uint32_t address, uint32_t size) {
    program(region, address, size, Access::ReadOnly, ReadOnly);
}

void vesk_hal_mpu_configure_bkpsram(VeskHalMpuRegion region, uint32_t address, uint32_t size) {
    program(region, address, size, Access::ReadWrite, BackupSram);
}

void vesk_hal_mpu_set_stack_protection(const void* stack) {
    // Rounds up, so the guard never reaches below the stack into a neighbour's memory. A stack at
    // 0x20000104 gets its guard at 0x20000120, and the bytes under it stay unguarded.
    const uint32_t bottom = (platform::memory::address_of(stack) + kGranule - 1) & ~(kGranule - 1);
    vesk_hal_mpu_protect_read_only(VeskHalMpuRegionStack, bottom, kGranule);
}
