/// The power line of the front LED matrix. It is open-drain and watched on both edges, so the
/// callback reports our own switching as well as that of anything else on the line.
#pragma once

#include "vesk_hal/gpio.h"

void vesk_hal_display_power_pin_init();
/// True while the matrix has its supply.
bool vesk_hal_display_power_pin_read();

/// Once in a run; `cb` runs in interrupt context.
void vesk_hal_display_power_pin_attach_callback(GpioExtiCallback cb, void* ctx);
void vesk_hal_display_power_pin_interrupt_enable();
void vesk_hal_display_power_pin_interrupt_disable();

void vesk_hal_display_power_enable();
void vesk_hal_display_power_disable();
