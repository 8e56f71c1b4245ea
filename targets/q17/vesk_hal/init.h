/// The order in which the hardware comes up.
#pragma once

/// From `main`, before the scheduler.
void vesk_hal_init_early();

/// Undoes the early start, before a jump into the system boot loader.
void vesk_hal_deinit_early();

/// From the thread "Init".
void vesk_hal_init();
