/// What the kernel needs of the target: its tick, its sleep and its stack guard.
#pragma once

void vesk_hal_os_init();

/// The system tick interrupt. Ticks before the scheduler has started are ignored.
void vesk_hal_os_tick();
