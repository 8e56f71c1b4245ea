/// The 1000 Hz system tick timer.
#pragma once

#include <cstdint>

namespace platform::systick {

/// Starts the tick interrupt and returns the value from which the kernel counts.
uint32_t start();
void stop();

/// The periods that have ended since the last call. More than one after a sleep, or when
/// interrupts were masked for long; so the kernel's count never falls behind.
uint32_t take_elapsed();

/// Waits for an interrupt, leaving out the tick interrupts before the `ticks`th. Call it with
/// interrupts disabled.
void sleep(uint32_t ticks);

} // namespace platform::systick
