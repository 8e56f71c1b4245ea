#include "sim/mcu/octospi.h"

#include "sim/core/cpu.h"
#include "sim/mcu/rcc.h"

namespace sim {

Octospi::Octospi() {
    request_.on_change([this] { follow_dma(); });
    on_peripheral_reset(Peripheral::Octospi1, [this] {
        config = {};
        port = 0;
        enabled = false;
        block_end_.stop();
    });
}

void Octospi::transmit(std::span<const uint8_t> bytes) const {
    if (enabled && port == 1 && config.data_lines == 2 && on_bytes) on_bytes(bytes);
}

void Octospi::follow_dma() {
    if (!enabled || !config.dma || !request_.armed()) {
        block_end_.stop();
    } else if (!block_end_.running()) {
        const auto clocks = static_cast<Time>(request_.remaining()) * 8 / config.data_lines;
        block_end_.start(clocks * config.prescaler * 1_s / system_clock_hz());
    }
}

} // namespace sim

namespace platform::octospi {

void configure(const Config& config) {
    const sim::Access access;
    sim::get<sim::Octospi>().config = config;
}

void route_to_port(unsigned port) {
    const sim::Access access;
    sim::get<sim::Octospi>().port = port;
}

void enable() {
    const sim::Access access;
    auto& octospi = sim::get<sim::Octospi>();
    octospi.enabled = sim::is_clocked(sim::Peripheral::Octospi1);
    octospi.follow_dma();
}

void write(uint8_t byte) {
    const sim::Access access;
    sim::get<sim::Octospi>().transmit({&byte, 1});
}

} // namespace platform::octospi
