/// The SSD1320 controller and the OLED panel on the back.
#pragma once

#include <array>
#include <cstdint>

namespace sim::oled {

constexpr unsigned kWidth = 160;
constexpr unsigned kHeight = 80;

/// Row by row from the top left.
using Picture = std::array<uint8_t, kWidth * kHeight>;

/// Whether the display is switched on and the panel has its supply.
bool lit();
/// The grey level of each pixel as 0, 17, ... 255; all black while the panel is not lit.
Picture picture();
/// The controller's contrast setting, which scales the light of the whole panel.
uint8_t contrast();
/// The pulse widths (0 to 63) that the controller gives grey levels 1 to 15.
std::array<uint8_t, 15> grey_table();
/// Goes up whenever the picture or the contrast may have changed.
uint64_t revision();

void add_to_board();

} // namespace sim::oled
