/// Resets of the two processors, and the count of those who want to keep this one awake.
#pragma once

[[noreturn]] void vesk_hal_power_reset();

/// Pulses the co-processor's reset line. Blocks for 20 ms, or 170 ms to start its boot loader.
void vesk_hal_power_reset_917(bool to_bootloader);

/// Any thread; the calls nest.
void vesk_hal_power_insomnia_enter();
void vesk_hal_power_insomnia_exit();
bool vesk_hal_power_sleep_available();
