/// The SPI buses, seen from the chips on them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/spi.h"
#include "sim/core/clock.h"

namespace sim {

/// A burst as the wires carried it: the frames in the order they went out, and how the
/// controller framed and clocked them.
struct SpiBurst {
    /// One frame for each byte that was written: its low `data_width` bits, zeroes above.
    std::span<const uint8_t> frames;
    platform::spi::Config format;
    /// The CRC frame that the controller sent after the last frame of a transfer.
    std::optional<uint32_t> crc;
};

/// Reads the data line as an 8-bit shift register that samples on the rising clock edge, the first
/// bit ending up as the most significant. Clock modes 0 and 3 present each bit at that edge; in
/// modes 1 and 2 the line changes at it, and the register takes each bit one clock late.
class SpiShiftRegister {
public:
    /// Appends each byte that the burst completes. Bits of a byte that is not complete yet wait
    /// for the next burst.
    void receive(const SpiBurst& burst, std::vector<uint8_t>& bytes);
    /// Starts a new byte, as a chip does when it is selected.
    void restart() { bits_ = 0; }
    /// The last eight bits in.
    uint8_t value() const { return static_cast<uint8_t>(value_); }

private:
    void shift(bool bit, std::vector<uint8_t>& bytes);

    unsigned value_ = 0;
    unsigned bits_ = 0;
    bool line_ = false; ///< The data line's level before the current bit.
};

/// Calls `listener` with each burst once it has been clocked out. The chip looks at its own select
/// and command pins at that moment.
void on_spi_bytes(platform::spi::Instance spi, std::function<void(const SpiBurst&)> listener);

/// Whether the controller is a started master with its transmit DMA request on. The model that
/// paces such a stream takes the bytes from the request line itself.
bool is_spi_streaming(platform::spi::Instance spi);
/// How the controller frames and clocks what it sends.
const platform::spi::Config& spi_format(platform::spi::Instance spi);
/// How long one frame takes on the wire.
Time spi_frame_time(platform::spi::Instance spi);

void add_spi();

} // namespace sim
