/*
 * Models two SPI controllers that collect written bytes in a FIFO and send them as one burst when
 * the firmware waits for room or for the end. shift_out() then lets the time on the wire pass,
 * extends the CRC if it is on and calls the listeners. A chip model can feed such a burst to
 * SpiShiftRegister, which turns the frames back into the bytes that the chip would sample. Nothing
 * leaves unless the controller is clocked, enabled, started, selected and a master.
 */
#include "sim/mcu/spi.h"

#include <array>
#include <vector>

#include "sim/core/cpu.h"
#include "sim/core/part.h"
#include "sim/mcu/rcc.h"

namespace sim {
namespace {

namespace port = platform::spi;

/// Much deeper than the real FIFO, so that a frame costs a few dozen steps instead of thousands.
constexpr size_t kBurst = 256;

/// The bits of a frame, in the order they leave.
template <class Visit>
void for_each_bit(uint32_t frame, const port::Config& format, Visit visit) {
    const unsigned width = format.data_width;
    for (unsigned i = 0; i < width; ++i) {
        const unsigned place = format.bit_order == port::BitOrder::MsbFirst ? width - 1 - i : i;
        visit((frame >> place & 1) != 0);
    }
}

uint32_t low_bits(uint32_t value, unsigned width) {
    // Shifting a 32-bit one by 32 places is undefined, so full width is a case of its own.
    return width >= 32 ? value : value & ((uint32_t{1} << width) - 1);
}

/// The CRC over the frames of a transfer, of the frame's width, from zero, most significant
/// bit first.
struct Crc {
    uint32_t value = 0;
    // Tells an empty transfer from one whose CRC happens to be zero, so that polling an idle
    // controller sends no CRC frame.
    bool any = false;

    void add(uint32_t frame, const port::Config& format) {
        const unsigned width = format.data_width;
        const uint32_t top = uint32_t{1} << (width - 1);
        for (unsigned place = width; place-- > 0;) {
            // The outgoing top bit is compared with the incoming data bit, and the polynomial goes
            // in where they differ. With 8-bit frames and polynomial 0x07, the frame 0x01 leaves
            // the value at zero for seven bits, and the last bit makes it 0x07.
            const bool feedback = ((value & top) != 0) != ((frame >> place & 1) != 0);
            value = low_bits(value << 1, width);
            if (feedback) value ^= low_bits(format.crc_poly, width);
        }
        any = true;
    }
};

struct Controller {
    struct Registers {
        port::Config config;
        bool internal_select = false;
        bool enabled = false;
        bool started = false;
        bool tx_dma = false;
        size_t waiting = 0; ///< Bytes in the FIFO.
    };

    Peripheral peripheral;
    Registers registers{};
    Crc crc{};
    std::array<uint8_t, kBurst> fifo{};
    std::vector<std::function<void(const SpiBurst&)>> listeners{};

    bool sending() const {
        const port::Config& config = registers.config;
        // Only software select depends on the internal level; the other modes count as selected.
        const bool selected =
            registers.internal_select || config.nss_mode != port::SlaveSelect::Software;
        return is_clocked(peripheral) && registers.enabled && registers.started && selected &&
               config.mode == port::Role::Master;
    }

    Time frame_time() const {
        // With 8-bit frames, a prescaler of 4 and a 160 MHz clock, this is 32 / 160 MHz = 200 ns.
        return static_cast<Time>(registers.config.data_width) * registers.config.baud_prescaller *
               1_s / system_clock_hz();
    }

    /// The firmware is waiting for the FIFO, so the time to empty it passes in one step. At the
    /// end of a transfer, the CRC follows if it is on.
    void shift_out(bool transfer_ends) {
        // The bytes stay in the FIFO, so a full one goes on reporting no room until the controller
        // can send.
        if (!sending()) {
            const Poll poll;
            return;
        }
        const port::Config& config = registers.config;
        // The count drops to zero, but the frames still lie in the FIFO array, which the next
        // writes reuse. A listener that wants them later must copy them.
        SpiBurst burst{.frames = {fifo.data(), std::exchange(registers.waiting, 0)},
                       .format = config};
        for (uint8_t& frame : std::span{fifo}.first(burst.frames.size())) {
            frame = static_cast<uint8_t>(low_bits(frame, config.data_width));
        }
        if (config.crc_mode) {
            for (const uint8_t frame : burst.frames) crc.add(frame, config);
            // Taking the value also restarts the CRC for the next transfer.
            if (transfer_ends && crc.any) burst.crc = std::exchange(crc, {}).value;
        }
        const size_t frames = burst.frames.size() + (burst.crc ? 1 : 0);
        // The time passes before the listeners run, so they see the burst at the moment it has
        // gone out.
        const Access access{static_cast<Time>(frames) * frame_time()};
        if (frames == 0) return;
        // A listener must not register another one on the same bus from here, since that could
        // move the vector during the loop.
        for (const auto& listener : listeners) listener(burst);
    }
};

struct Spi : Part {
    std::array<Controller, 2> controllers{{{Peripheral::Spi1}, {Peripheral::Spi2}}};

    Spi() {
        for (Controller& spi : controllers) {
            on_peripheral_reset(spi.peripheral, [&spi] {
                // Clears the FIFO count with the registers. The listeners stay, so chips remain
                // connected across a reset.
                spi.registers = {};
                spi.crc = {};
            });
        }
    }
};

Controller& controller(port::Instance spi) {
    // The instance's value is the index, so the array has to keep the order of the enumeration.
    return get<Spi>().controllers[static_cast<size_t>(spi)];
}

} // namespace

void SpiShiftRegister::shift(bool bit, std::vector<uint8_t>& bytes) {
    // Older bits stay in the value after a byte is complete, so value() gives the last eight even
    // in the middle of a byte.
    value_ = (value_ << 1 | (bit ? 1U : 0U)) & 0xFF;
    if (++bits_ < 8) return;
    bits_ = 0;
    bytes.push_back(static_cast<uint8_t>(value_));
}

void SpiShiftRegister::receive(const SpiBurst& burst, std::vector<uint8_t>& bytes) {
    const port::Config& format = burst.format;
    const bool in_step = (format.clk_polarity == port::Polarity::IdleHigh) ==
                         (format.clk_phase == port::Phase::SecondEdge);
    // Whole bytes in the register's own order and phase come out as they went in, so they are
    // copied without going bit by bit. A partial byte, another width or a CRC frame needs the slow
    // path.
    if (in_step && bits_ == 0 && format.data_width == 8 &&
        format.bit_order == port::BitOrder::MsbFirst && !burst.crc) {
        bytes.insert(bytes.end(), burst.frames.begin(), burst.frames.end());
        if (!burst.frames.empty()) {
            // Leaves the register and the line as the slow path would, for a later burst in
            // another format.
            value_ = burst.frames.back();
            line_ = (value_ & 1) != 0;
        }
        return;
    }
    const auto take = [&](bool bit) {
        // Out of step, the register takes the level from before the edge. The line's level is kept
        // between bursts, so the first bit of one burst can be the last of the burst before.
        shift(in_step ? bit : line_, bytes);
        line_ = bit;
    };
    for (const uint8_t frame : burst.frames) for_each_bit(frame, format, take);
    if (burst.crc) for_each_bit(*burst.crc, format, take);
}

void on_spi_bytes(port::Instance spi, std::function<void(const SpiBurst&)> listener) {
    controller(spi).listeners.push_back(std::move(listener));
}

bool is_spi_streaming(port::Instance spi) {
    return controller(spi).sending() && controller(spi).registers.tx_dma;
}

const port::Config& spi_format(port::Instance spi) {
    return controller(spi).registers.config;
}

Time spi_frame_time(port::Instance spi) {
    return controller(spi).frame_time();
}

void add_spi() {
    add<Spi>();
}

} // namespace sim

namespace platform::spi {

using sim::controller;

void configure(Instance spi, const Config& config) {
    const sim::Access access;
    // Frames of 4 to 32 bits; other values leave the register as it was.
    if (!is_enabled(spi) && config.data_width >= 4 && config.data_width <= 32) {
        controller(spi).registers.config = config;
    }
}

void set_internal_select(Instance spi, bool high) {
    const sim::Access access;
    controller(spi).registers.internal_select = high;
}

void set_enabled(Instance spi, bool enabled) {
    const sim::Access access;
    auto& c = controller(spi);
    c.registers.enabled = enabled;
    if (enabled) return;
    // Disabling drops the unsent bytes and the CRC so far. The format, the select level and the
    // DMA request stay, but sending needs a new start().
    c.registers.started = false;
    c.registers.waiting = 0;
    c.crc = {};
}

bool is_enabled(Instance spi) {
    return controller(spi).registers.enabled;
}

void start(Instance spi) {
    const sim::Access access;
    controller(spi).registers.started = is_enabled(spi);
}

void set_tx_dma(Instance spi, bool enabled) {
    const sim::Access access;
    controller(spi).registers.tx_dma = enabled;
}

// Filling the FIFO overlaps with the shifting, so these two cost no time of their own.

bool has_tx_room(Instance spi) {
    sim::Controller& c = controller(spi);
    // A full FIFO is sent without ending the transfer. 300 bytes go out as 256 and then 44, with
    // one CRC over all of them after the second burst.
    if (c.registers.waiting == c.fifo.size()) c.shift_out(false);
    return c.registers.waiting < c.fifo.size();
}

void write(Instance spi, uint8_t byte) {
    sim::Controller& c = controller(spi);
    // A byte written to a full FIFO is lost, so callers ask has_tx_room() first.
    if (c.registers.waiting < c.fifo.size()) c.fifo[c.registers.waiting++] = byte;
}

bool is_tx_complete(Instance spi) {
    // Asking for completion is what ends the transfer. A call between two writes would send the
    // CRC there and start a new one.
    controller(spi).shift_out(true);
    return controller(spi).registers.waiting == 0;
}

void clear_overrun(Instance) {
    const sim::Access access;
}

} // namespace platform::spi
