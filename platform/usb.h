/// The high-speed USB core and its PHY, up to the point where the device stack takes over.
#pragma once

#include <cstdint>

namespace platform::usb {

void enable_phy(uint32_t reference_clock_hz);

void set_global_interrupt(bool enabled);
bool is_ahb_idle();
void start_core_reset();
bool is_core_resetting();

void set_vbus_sensing(bool enabled);
/// Makes the core take the session for valid, whatever VBUS does.
void force_session_valid();
void set_soft_disconnect(bool disconnected);

} // namespace platform::usb
