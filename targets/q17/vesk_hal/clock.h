/// The clock tree: 4 MHz out of reset, 160 MHz from the crystal after `vesk_hal_clock_init`.
#pragma once

#include <cstdint>

enum VeskHalClockHW : uint8_t {
    VeskHalClockHwSdMmc12,
    VeskHalClockHwSAI1,
};

void vesk_hal_clock_init_early();
void vesk_hal_clock_deinit_early();
/// Starts the oscillators and the PLL. Waits for each without a limit.
void vesk_hal_clock_init();

/// The system clock in Hz.
uint32_t vesk_hal_clock_get_system_freq();
/// The kernel clock of `hw` in Hz. Its driver must have selected PLL1 P first.
uint32_t vesk_hal_clock_get_freq(VeskHalClockHW hw);
