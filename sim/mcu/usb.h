/// The USB core with its PHY, and the power controller that feeds them.
#pragma once

#include <functional>

namespace sim::usb_core {

/// Whether a host would see a device: the core is clocked and powered, its PHY is on the pins,
/// and it is not soft-disconnected.
bool pulled_up();
/// Calls `listener` whenever `pulled_up` has changed.
void on_change(std::function<void()> listener);

void add_to_board();

} // namespace sim::usb_core
