/*
 * Checks which byte of a scan table each display line ends up showing, by setting up TIM5, SPI2
 * and the DMA through the platform drivers and reading the simulated row stage. run() performs one
 * such scan from a Scan, whose defaults describe the working setup, and expected() builds the
 * patterns to compare with. The tests change one setting at a time and work out how far the bytes
 * shift against the lines.
 */
#include "sim/chips/led_matrix.h"

#include <algorithm>
#include <array>
#include <functional>

#include "platform/dma.h"
#include "platform/gpio.h"
#include "platform/rcc.h"
#include "platform/spi.h"
#include "platform/tim.h"
#include "tests/support/firmware_test.h"

namespace {

namespace dma = platform::dma;
namespace gpio = platform::gpio;
namespace rcc = platform::rcc;
namespace spi = platform::spi;
namespace tim = platform::tim;
using Patterns = std::array<std::optional<uint8_t>, sim::LedChain::kLines>;
using Table = std::array<uint8_t, sim::LedChain::kLines>;

constexpr dma::Channel kChannel = 15;
constexpr uint8_t kSpi2Request = 9;
constexpr uint8_t kTim5Trigger = 46;

/// Lines 0 to 23 each select their own column.
constexpr Table kScanOrder{0x11, 0x09, 0x19, 0x05, 0x15, 0x0D, 0x1D, 0x02, 0x12, 0x0A, 0x1A, 0x06,
                           0x16, 0x0E, 0x1E, 0x40, 0x50, 0x48, 0x58, 0x44, 0x54, 0x4C, 0x5C, 0x01};

// The latch is inverted, so it rises 176 counts after each update, late enough for the byte which
// that update released.
struct Scan {
    tim::Channel latch{
        .mode = tim::Mode::Pwm1, .compare = 176, .output = tim::Output::Main, .inverted = true};
    bool latch_routed = true;
    spi::Config format{
        .mode = spi::Role::Master, .transfer_dir = spi::Direction::SimplexTx, .baud_prescaller = 8};
    dma::Config channel{.request = kSpi2Request,
                        .priority = dma::Priority::High,
                        .circular = true,
                        .trigger = kTim5Trigger};
};

void clock(rcc::Group group, unsigned bit) {
    // Held in reset while its clock is switched on, the peripheral starts each run without the
    // settings of the one before. The other bits of the group are kept.
    rcc::set_reset_bits(group, rcc::reset_bits(group) | 1U << bit);
    rcc::set_enable_bits(group, rcc::enable_bits(group) | 1U << bit);
    rcc::set_reset_bits(group, rcc::reset_bits(group) & ~(1U << bit));
}

void route(gpio::Pin pin, uint8_t function) {
    gpio::set_alternate_function(pin, function);
    gpio::set_mode(pin, gpio::Mode::Alternate);
}

/// Runs the row scan as `scan` sets it up for a few passes, and returns what each line showed.
Patterns run(const Scan& scan, const Table& table) {
    dma::deinit(kChannel);
    clock(rcc::Group::Apb1First, 3);  // TIM5
    clock(rcc::Group::Apb1First, 14); // SPI2
    route({gpio::Port::B, 13}, 5);
    route({gpio::Port::C, 1}, 3);
    const gpio::Pin latch{gpio::Port::A, 1};
    if (scan.latch_routed) {
        route(latch, 2);
    } else {
        // An analog pin carries no latch edge, so the 74HC595's outputs stay as they were.
        gpio::set_mode(latch, gpio::Mode::Analog);
    }

    tim::configure(tim::Instance::Tim5,
                   {.prescaler = 16, .period = 180, .preload = true, .trigger_on_update = true});
    tim::configure_channel(tim::Instance::Tim5, 2, scan.latch);
    spi::set_internal_select(spi::Instance::Spi2, true);
    spi::configure(spi::Instance::Spi2, scan.format);
    spi::set_tx_dma(spi::Instance::Spi2, true);
    spi::set_enabled(spi::Instance::Spi2, true);
    spi::start(spi::Instance::Spi2);
    dma::configure(kChannel, scan.channel);
    dma::set_source(kChannel, table.data(), table.size());
    dma::enable(kChannel);
    // Started last, with the DMA and SPI2 ready, so that the first update releases byte 0 of the
    // table. The expected shifts count on that.
    tim::start(tim::Instance::Tim5);
    vesk_delay_ms(3);

    const sim::Access access;
    // The patterns come back by reference and are copied into the result before `access` goes out
    // of scope.
    return sim::get<sim::LedMatrix>().row_patterns();
}

/// What line k shows when the latch takes byte `byte_of(k)` of the table.
Patterns expected(
    const std::function<unsigned(unsigned)>& byte_of,
    const std::function<uint8_t(uint8_t)>& seen_as = [](uint8_t b) { return b; }) {
    Patterns patterns;
    for (unsigned line = 0; line < patterns.size(); ++line) {
        patterns[line] = seen_as(kScanOrder[byte_of(line) % kScanOrder.size()]);
    }
    return patterns;
}

FIRMWARE_TEST(LedMatrix, ShowsOnEachLineTheByteThatTheLatchTookInBeforeIt) {
    // Each update sends one byte, which the latch at its end shows through the next line.
    const Patterns in_step = expected([](unsigned line) { return line + 23; });
    EXPECT_EQ(run({}, kScanOrder), in_step);

    Scan early_latch;
    // The edge now falls on the update itself, before that update's byte is in.
    early_latch.latch.inverted = false;
    EXPECT_EQ(run(early_latch, kScanOrder), expected([](unsigned line) { return line + 22; }))
        << "a latch at the update takes the byte before";

    Scan two_a_burst;
    two_a_burst.channel.memory_burst = 2;
    EXPECT_EQ(run(two_a_burst, kScanOrder), expected([](unsigned line) { return 2 * line + 23; }));

    Scan reversed;
    reversed.format.bit_order = spi::BitOrder::LsbFirst;
    EXPECT_EQ(run(reversed, kScanOrder), expected([](unsigned line) { return line + 23; },
                                                  [](uint8_t b) {
                                                      uint8_t r = 0;
                                                      // Mirrors the byte, so 0x11 is seen as 0x88.
                                                      for (unsigned i = 0; i < 8; ++i)
                                                          r |= ((b >> i) & 1) << (7 - i);
                                                      return r;
                                                  }));
}

FIRMWARE_TEST(LedMatrix, LosesTheRowsWhenTheirBytesMissTheLatch) {
    Scan untriggered;
    // Without the trigger the bytes run at the speed of SPI2, so a line no longer has a byte of
    // its own.
    untriggered.channel.trigger = 0;
    const Patterns free_running = run(untriggered, kScanOrder);
    EXPECT_NE(free_running, expected([](unsigned line) { return line + 23; }));

    // Whatever the register held last stays on every line.
    Scan unlatched;
    unlatched.latch_routed = false;
    const Patterns held = run(unlatched, kScanOrder);
    // Has to be checked first, as lines that were all left empty would also be equal.
    ASSERT_TRUE(held[0]);
    EXPECT_EQ(std::count(held.begin(), held.end(), held[0]), held.size());
}

} // namespace
