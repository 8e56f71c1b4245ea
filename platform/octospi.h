/// OCTOSPI1 as a plain transmitter: indirect write of undefined length, with a data phase only.
#pragma once

#include <cstdint>

namespace platform::octospi {

constexpr uint8_t kDmaRequest = 40;

struct Config {
    uint8_t prescaler = 1;  ///< Divides the system clock.
    uint8_t data_lines = 1; ///< The highest bits of a byte go first, the higher on the higher line.
    bool dma = false;
};

void configure(const Config& config);
/// Has the I/O manager connect the clock and the low data lines to port 1 or 2.
void route_to_port(unsigned port);
void enable();
void write(uint8_t byte);

} // namespace platform::octospi
