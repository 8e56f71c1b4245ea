/// The BQ25798 charger, with the battery behind it and the system's supply in its hands.
#pragma once

#include <cstdint>

namespace sim::charger {

constexpr uint8_t kAddress = 0x6B;

/// Pulls the wake-up input low, which ends ship mode as plugging in the cable does.
void press_wake_button();

void add_to_board();

} // namespace sim::charger
