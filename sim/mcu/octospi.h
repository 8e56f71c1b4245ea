/// OCTOSPI1 as a transmitter. A DMA block is one event, when its last clock has gone out.
#pragma once

#include <functional>
#include <span>

#include "platform/octospi.h"
#include "sim/core/clock.h"
#include "sim/core/part.h"
#include "sim/mcu/dma.h"

namespace sim {

class Octospi : public Part {
public:
    Octospi();

    /// Sends a burst, after which the clock stands still.
    void transmit(std::span<const uint8_t> bytes) const;
    void follow_dma();

    platform::octospi::Config config;
    unsigned port = 0;
    bool enabled = false;
    /// The chip on port 1, if it is sent bytes on two lines.
    std::function<void(std::span<const uint8_t>)> on_bytes;

private:
    DmaRequest& request_ = dma_request(platform::octospi::kDmaRequest);
    Timer block_end_{[this] { transmit(request_.pull(request_.remaining())); }};
};

} // namespace sim
