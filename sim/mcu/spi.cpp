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
    std::array<uint8_t, kBurst> fifo{};
    std::vector<std::function<void(std::span<const uint8_t>)>> listeners{};

    bool sending() const {
        const port::Config& config = registers.config;
        const bool selected =
            registers.internal_select || config.nss_mode != port::SlaveSelect::Software;
        return is_clocked(peripheral) && registers.enabled && registers.started && selected &&
               config.mode == port::Role::Master;
    }

    /// The firmware is waiting for the FIFO, so the time to empty it passes in one step.
    void shift_out() {
        if (!sending()) {
            const Poll poll;
            return;
        }
        const auto clocks = static_cast<Time>(registers.waiting) * registers.config.data_width *
                            registers.config.baud_prescaller;
        const Access access{clocks * 1_s / system_clock_hz()};
        const std::span bytes{fifo.data(), std::exchange(registers.waiting, 0)};
        for (const auto& listener : listeners) listener(bytes);
    }
};

struct Spi : Part {
    std::array<Controller, 2> controllers{{{Peripheral::Spi1}, {Peripheral::Spi2}}};

    Spi() {
        for (Controller& spi : controllers) {
            on_peripheral_reset(spi.peripheral, [&spi] { spi.registers = {}; });
        }
    }
};

Controller& controller(port::Instance spi) {
    return get<Spi>().controllers[static_cast<size_t>(spi)];
}

} // namespace

void on_spi_bytes(port::Instance spi, std::function<void(std::span<const uint8_t>)> listener) {
    controller(spi).listeners.push_back(std::move(listener));
}

bool is_spi_streaming(port::Instance spi) {
    return controller(spi).sending() && controller(spi).registers.tx_dma;
}

void add_spi() {
    add<Spi>();
}

} // namespace sim

namespace platform::spi {

using sim::controller;

void configure(Instance spi, const Config& config) {
    const sim::Access access;
    if (!is_enabled(spi)) controller(spi).registers.config = config;
}

void set_internal_select(Instance spi, bool high) {
    const sim::Access access;
    controller(spi).registers.internal_select = high;
}

void set_enabled(Instance spi, bool enabled) {
    const sim::Access access;
    auto& registers = controller(spi).registers;
    registers.enabled = enabled;
    if (enabled) return;
    registers.started = false;
    registers.waiting = 0;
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
    if (c.registers.waiting == c.fifo.size()) c.shift_out();
    return c.registers.waiting < c.fifo.size();
}

void write(Instance spi, uint8_t byte) {
    sim::Controller& c = controller(spi);
    if (c.registers.waiting < c.fifo.size()) c.fifo[c.registers.waiting++] = byte;
}

bool is_tx_complete(Instance spi) {
    controller(spi).shift_out();
    return controller(spi).registers.waiting == 0;
}

void clear_overrun(Instance) {
    const sim::Access access;
}

} // namespace platform::spi
