/// The record in backup SRAM, which survives resets and firmware updates. Any context.
#pragma once

#include <cstdint>

enum VeskHalNvmFlag : uint8_t {
    VeskHalNvmFlagDebug,
    VeskHalNvmFlagDetailedFilename,
    VeskHalNvmFlagStorageFormatInternal,
    VeskHalNvmFlagRebootIntoShippingMode,
    VeskHalNvmFlagCount,
};

enum VeskHalNvmBootMode : uint8_t { VeskHalNvmBootModeNormal, VeskHalNvmBootModeUpdate };

/// Validates, migrates or rebuilds the record, and sets the log level from its Debug flag.
void vesk_hal_nvm_init_early();
void vesk_hal_nvm_init();

/// Clears all flags and sets the boot mode to Normal.
void vesk_hal_nvm_reset();

bool vesk_hal_nvm_is_flag_set(VeskHalNvmFlag flag);
void vesk_hal_nvm_set_flag(VeskHalNvmFlag flag);
void vesk_hal_nvm_reset_flag(VeskHalNvmFlag flag);

VeskHalNvmBootMode vesk_hal_nvm_get_boot_mode();
void vesk_hal_nvm_set_boot_mode(VeskHalNvmBootMode mode);

/// Leaves the address of a crash message for a debugger.
void vesk_hal_nvm_set_fault_data(uint32_t value);
