/// The BH1730 light sensor, under a white lamp whose brightness the panel sets.
#pragma once

#include <cstdint>

namespace sim::light_sensor {

constexpr uint8_t kAddress = 0x29;

void add_to_board();

} // namespace sim::light_sensor
