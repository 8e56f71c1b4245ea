/// The SPI buses, seen from the chips on them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/spi.h"

namespace sim {

/// Calls `listener` with each burst of bytes once it has been clocked out. The chip looks at its
/// own select and command pins at that moment.
void on_spi_bytes(platform::spi::Instance spi,
                  std::function<void(std::span<const uint8_t>)> listener);

/// Whether the controller is a started master with its transmit DMA request on. The model that
/// paces such a stream takes the bytes from the request line itself.
bool is_spi_streaming(platform::spi::Instance spi);

void add_spi();

} // namespace sim
