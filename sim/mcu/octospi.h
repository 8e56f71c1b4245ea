/// OCTOSPI1 as a transmitter. Bytes reach the chip when their last clock has gone out: a DMA block
/// as one event at its end, and bytes that the processor writes one event after them.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "platform/octospi.h"
#include "sim/core/clock.h"
#include "sim/core/part.h"
#include "sim/mcu/dma.h"

namespace sim {

class Octospi : public Part {
public:
    Octospi();

    /// Queues a byte from the processor behind whatever is still going out.
    void write(uint8_t byte);
    void follow_dma();

    platform::octospi::Config config;
    unsigned port = 0;
    bool enabled = false;
    /// The chip on port 1, if it is sent bytes on two lines.
    std::function<void(std::span<const uint8_t>)> on_bytes;

private:
    /// Sends a burst, after which the clock stands still.
    void transmit(std::span<const uint8_t> bytes) const;
    Time clocks_of(size_t bytes) const;
    /// When the bytes queued so far have gone out.
    Time line_free_at() const;

    DmaRequest& request_ = dma_request(platform::octospi::kDmaRequest);
    std::vector<uint8_t> written_;
    Timer written_end_{[this] { transmit(std::exchange(written_, {})); }};
    Timer block_end_{[this] { transmit(request_.pull(request_.remaining())); }};
};

} // namespace sim
