/// What the USB device stack needs before it starts: clocks, PHY, supply and a clean core.
#pragma once

#include "vesk_hal/interrupt.h"

/// Leaves the core soft-disconnected. A step that fails is logged, and USB stays dead for the run.
void vesk_hal_usb_init();
/// Registers the stack's interrupt routine, at normal priority.
void vesk_hal_usb_set_irq(VeskHalInterruptISR isr, void* context);
