/*
 * Checks the timing of the transmitter by sending one byte from the processor and then a DMA block
 * of four, and recording when each burst reaches the listener on port 1.
 */
#include "sim/mcu/octospi.h"

#include <vector>

#include "platform/dma.h"
#include "platform/rcc.h"
#include "sim/mcu/rcc.h"
#include "tests/support/firmware_test.h"

namespace {

using namespace sim::literals;
using Bytes = std::vector<uint8_t>;

struct Delivery {
    sim::Time at;
    Bytes bytes;
};

FIRMWARE_TEST(Octospi, HandsOverBytesOnlyWhenTheirClocksHaveGoneOut) {
    namespace rcc = platform::rcc;
    // The same bit that `gate_of` gives for OCTOSPI1. It must be set in the enable register and
    // clear in the reset register, or `enable()` leaves the block off.
    constexpr unsigned kOctospi1 = 1U << 4;
    constexpr platform::dma::Channel kChannel = 15;
    rcc::set_enable_bits(rcc::Group::Ahb2Second,
                         rcc::enable_bits(rcc::Group::Ahb2Second) | kOctospi1);
    rcc::set_reset_bits(rcc::Group::Ahb2Second,
                        rcc::reset_bits(rcc::Group::Ahb2Second) & ~kOctospi1);
    // The listener shares ownership of the list, so it does not depend on a local of this body.
    auto seen = std::make_shared<std::vector<Delivery>>();
    sim::Time byte_time = 0;
    {
        const sim::Access access;
        sim::get<sim::Octospi>().on_bytes = [seen](std::span<const uint8_t> bytes) {
            seen->push_back({sim::now(), {bytes.begin(), bytes.end()}});
        };
        // Four clocks a byte on two lines, at an eighth of the system clock.
        byte_time = 4 * 8 * 1_s / sim::system_clock_hz();
    }
    platform::octospi::configure({.prescaler = 8, .data_lines = 2, .dma = true});
    platform::octospi::route_to_port(1);
    platform::octospi::enable();
    platform::dma::configure(kChannel, {.request = platform::octospi::kDmaRequest});
    const Bytes block{1, 2, 3, 4};
    platform::dma::set_source(kChannel, block.data(), block.size());

    const sim::Time written = sim::now();
    platform::octospi::write(0xA8);
    // The write has only queued the byte and started its timer.
    EXPECT_TRUE(seen->empty());
    platform::dma::enable(kChannel);
    EXPECT_TRUE(seen->empty());
    while (!(platform::dma::flags(kChannel) & platform::dma::kComplete)) {
    }

    ASSERT_EQ(seen->size(), 2U);
    EXPECT_EQ(seen->at(0).bytes, Bytes{0xA8});
    EXPECT_NEAR(seen->at(0).at - written, byte_time, 100_ns);
    EXPECT_EQ(seen->at(1).bytes, block);
    // The block waits for the command byte, so it ends after 1 + 4 = 5 byte times, not 4.
    EXPECT_NEAR(seen->at(1).at - written, 5 * byte_time, 200_ns);
}

} // namespace
