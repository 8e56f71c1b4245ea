/// The cable in the USB receptacle, shared by the charger, the power source and the USB host.
#pragma once

#include <cstdint>
#include <functional>

namespace sim::usb_cable {

bool plugged();
void set_plugged(bool plugged);
/// Calls `listener` with the new state whenever the cable is plugged in or pulled.
void on_change(std::function<void(bool)> listener);

/// 0 without a cable, 5000 after plugging in, then whatever the power source sets.
uint32_t vbus_mv();
void set_vbus_mv(uint32_t millivolts);

void add_to_board();

} // namespace sim::usb_cable
