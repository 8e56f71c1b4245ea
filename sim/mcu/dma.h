/// The DMA controller, seen from the peripherals. It keeps no time of its own: a peripheral model
/// works out when its burst is over, and moves the bytes from a timer at that moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace sim {

struct DmaChannel;

/// One hardware request line, and through it the running channel that is configured for it.
class DmaRequest {
public:
    /// Whether a channel is enabled for this line and not suspended.
    bool armed() const { return channel_ != nullptr; }
    /// Bytes up to the end of the block; 0 when not armed.
    size_t remaining() const;
    /// The whole block in memory, for a look that moves nothing; empty when not armed.
    std::span<const uint8_t> block() const;
    /// Whether the end of the block would raise an interrupt.
    bool completion_interrupt_enabled() const;

    /// Memory to peripheral: takes up to `count` bytes, not past the end of the block. The view
    /// points into the firmware's memory, so use it before the firmware runs again.
    std::span<const uint8_t> pull(size_t count);
    /// Peripheral to memory: stores what fits into the block and returns how much that was.
    size_t push(std::span<const uint8_t> bytes);
    /// Stops the channel with the given `platform::dma::Flag` error bits.
    void fail(uint32_t flags);

    /// Calls `listener` when the firmware has enabled, suspended or reset the channel, or changed
    /// its interrupt enables. It runs inside the firmware's call: start a timer, move nothing.
    void on_change(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    friend struct DmaChannel;

    DmaChannel* channel_ = nullptr;
    std::function<void()> listener_;
};

/// The request line with this number (0 to 127). The reference lasts as long as the board.
DmaRequest& dma_request(unsigned number);

void add_dma();

} // namespace sim
