/// The arbiter of the serial ports, which also runs the log console on a port that nobody else
/// wants. Any thread; each call blocks until the arbiter's thread has answered.
#pragma once

#include "vesk_hal/serial.h"

/// Starts the arbiter, with the console on USART6 at 230400 baud.
void vesk_hal_serial_control_init();

/// Null when the port is in use. The console gives way; the caller opens the port itself.
VeskHalSerialHandle* vesk_hal_serial_control_acquire(VeskHalSerialId id);
/// Closes the port, and hands it back to the console if that is where it came from.
void vesk_hal_serial_control_release(VeskHalSerialHandle* handle);
bool vesk_hal_serial_control_is_busy(VeskHalSerialId id);

/// Moves the console, at 9600 to 4,000,000 baud; `VeskHalSerialIdMax` turns it off.
void vesk_hal_serial_control_set_logging_config(VeskHalSerialId id, uint32_t baud_rate);
