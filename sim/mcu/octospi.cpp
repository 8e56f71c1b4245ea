/*
 * Turns settings and bytes into timed deliveries to the chip on port 1. Bytes from the processor
 * gather in one queue whose timer moves back with each of them, and a DMA block is timed as a
 * whole from the end of that queue. A peripheral reset drops the queue and both timers.
 */
#include "sim/mcu/octospi.h"

#include <algorithm>

#include "sim/core/cpu.h"
#include "sim/mcu/rcc.h"

namespace sim {

Octospi::Octospi() {
    request_.serve({.name = "OCTOSPI1"});
    request_.on_change([this] { follow_dma(); });
    on_peripheral_reset(Peripheral::Octospi1, [this] {
        config = {};
        port = 0;
        enabled = false;
        written_.clear();
        written_end_.stop();
        block_end_.stop();
    });
}

void Octospi::transmit(std::span<const uint8_t> bytes) const {
    if (enabled && port == 1 && config.data_lines == 2 && on_bytes) on_bytes(bytes);
}

// One byte on two lines takes 4 clocks, which at a prescaler of 8 is 32 system clocks. A line
// count of 0 is taken as 1, to avoid a division by zero.
Time Octospi::clocks_of(size_t bytes) const {
    const auto clocks = static_cast<Time>(bytes) * 8 / std::max<uint8_t>(config.data_lines, 1);
    return clocks * config.prescaler * 1_s / system_clock_hz();
}

Time Octospi::line_free_at() const {
    return written_end_.running() ? written_end_.deadline() : now();
}

void Octospi::write(uint8_t byte) {
    if (!enabled) return;
    const Time start = line_free_at();
    written_.push_back(byte);
    written_end_.start_at(start + clocks_of(1));
}

void Octospi::follow_dma() {
    // A block that is already being timed keeps its end, so calling this again does not delay it.
    if (!enabled || !config.dma || !request_.armed()) {
        block_end_.stop();
    } else if (!block_end_.running()) {
        block_end_.start_at(line_free_at() + clocks_of(request_.remaining()));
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
    // Without a bus clock, or in reset, the block stays off. A DMA request armed earlier is picked
    // up by the call below.
    octospi.enabled = sim::is_clocked(sim::Peripheral::Octospi1);
    octospi.follow_dma();
}

void write(uint8_t byte) {
    const sim::Access access;
    sim::get<sim::Octospi>().write(byte);
}

} // namespace platform::octospi
