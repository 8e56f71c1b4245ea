/// The DMA controller, seen from the peripherals. It keeps no time of its own: a peripheral model
/// works out when its burst is over, and moves the bytes from a timer at that moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace sim {

struct DmaChannel;

/// The data register at the far end of a request line.
struct DmaPort {
    std::string_view name;
    /// Bytes that one access to the register carries; 0 for a FIFO that packs accesses of any
    /// width into its frames.
    unsigned frame_bytes = 0;
    /// The trigger input that the peripheral's model paces the channel by, or 0 for none.
    uint8_t trigger = 0;
};

/// One hardware request line, and through it the running channel that is configured for it.
class DmaRequest {
public:
    /// Names the register that the line serves. Without it, bytes pass as they are.
    void serve(const DmaPort& port) { port_ = port; }

    /// Whether a channel is enabled for this line and not suspended. A channel that waits for a
    /// trigger which the port's model does not raise is never armed, and complains.
    bool armed() const { return channel_ != nullptr; }
    /// The trigger input that gates each burst; 0 when every request moves one.
    uint8_t trigger() const;
    /// Bytes that one burst moves: beats of the channel's width.
    size_t burst_bytes() const;
    /// Bytes of register accesses up to the end of the block; 0 when not armed.
    size_t remaining() const;
    /// The whole block in memory, for a look that moves nothing; empty when not armed.
    std::span<const uint8_t> block() const;
    /// Whether the end of the block would raise an interrupt.
    bool completion_interrupt_enabled() const;

    /// Memory to peripheral: takes up to `count` bytes of register accesses, not past the end of
    /// the block. A channel whose width differs from the register's delivers each beat as one
    /// access: cut to the register's width, or filled up with zeroes. The view may point into the
    /// firmware's memory, so use it before the firmware runs again.
    std::span<const uint8_t> pull(size_t count);
    /// Peripheral to memory: stores what fits into the block, one beat for each access, and
    /// returns how many bytes of accesses that was.
    size_t push(std::span<const uint8_t> bytes);
    /// Stops the channel with the given `platform::dma::Flag` error bits.
    void fail(uint32_t flags);

    /// Calls `listener` when the firmware has enabled, suspended or reset the channel, or changed
    /// its interrupt enables. It runs inside the firmware's call: start a timer, move nothing.
    void on_change(std::function<void()> listener) { listener_ = std::move(listener); }
    /// Calls `listener` at the start of each call of the firmware's on a channel configured for
    /// this line, so that a model that moves bytes only when somebody looks can catch up first.
    void before_access(std::function<void()> listener) { before_ = std::move(listener); }

private:
    friend struct DmaChannel;

    /// Bytes of register accesses in `memory_bytes` of the block.
    size_t accesses(size_t memory_bytes) const;
    size_t beat_bytes() const;
    size_t frame_bytes() const;

    DmaChannel* channel_ = nullptr;
    DmaPort port_;
    std::vector<uint8_t> converted_;
    std::function<void()> listener_;
    std::function<void()> before_;
};

/// The request line with this number (0 to 127). The reference lasts as long as the board.
DmaRequest& dma_request(unsigned number);

void add_dma();

} // namespace sim
