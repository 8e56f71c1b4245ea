/*
 * Checks the receiving side and the sending side of the SPI model. The first two tests feed
 * hand-made bursts to a shift register and compare the bytes that it completes, across formats and
 * across bursts. The last one drives the controller through the platform functions as firmware
 * does, with a listener recording what leaves, and checks the frames and the CRC that follows
 * them.
 */
#include "sim/mcu/spi.h"

#include <vector>

#include "platform/rcc.h"
#include "tests/support/firmware_test.h"

namespace {

namespace spi = platform::spi;
using Bytes = std::vector<uint8_t>;

constexpr spi::Config kMaster{.mode = spi::Role::Master, .transfer_dir = spi::Direction::SimplexTx};

TEST(SpiShiftRegister, ReadsTheBitsAtTheRisingEdge) {
    struct Case {
        const char* name;
        spi::Config format;
        Bytes frames;
        std::optional<uint32_t> crc;
        Bytes seen;
    };
    // Each format differs from the master's in just the fields that the case is about.
    auto with = [](auto change) {
        spi::Config format = kMaster;
        change(format);
        return format;
    };
    // With the least significant bit first, 0x1F leaves as 1111 1000 and reads as 0xF8. In mode 1,
    // the low line comes first and the last bit of 0x1F slips into the next byte: 0x0F, then 0xC0.
    // A 16-bit frame sends the zeroes above its byte first, and two 4-bit frames, F and 0, make
    // one byte.
    const Case cases[] = {
        {"mode 0", kMaster, {0x1F, 0x80}, {}, {0x1F, 0x80}},
        {"mode 3",
         with([](spi::Config& f) {
             f.clk_polarity = spi::Polarity::IdleHigh;
             f.clk_phase = spi::Phase::SecondEdge;
         }),
         {0x1F, 0x80},
         {},
         {0x1F, 0x80}},
        {"least significant bit first",
         with([](spi::Config& f) { f.bit_order = spi::BitOrder::LsbFirst; }),
         {0x1F, 0x80},
         {},
         {0xF8, 0x01}},
        // The register takes the level from before each edge: the idle low, then one bit late.
        {"mode 1",
         with([](spi::Config& f) { f.clk_phase = spi::Phase::SecondEdge; }),
         {0x1F, 0x80},
         {},
         {0x0F, 0xC0}},
        {"16-bit frames",
         with([](spi::Config& f) { f.data_width = 16; }),
         {0x1F},
         {},
         {0x00, 0x1F}},
        {"4-bit frames", with([](spi::Config& f) { f.data_width = 4; }), {0x1F, 0x80}, {}, {0xF0}},
        {"a CRC frame", kMaster, {0x1F}, 0xA5, {0x1F, 0xA5}},
    };
    for (const Case& c : cases) {
        sim::SpiShiftRegister input;
        Bytes seen;
        Bytes frames = c.frames;
        for (uint8_t& frame : frames) {
            // These bursts bypass the controller, which would clear the bits above the frame's
            // width, so the test does it: 0x1F becomes 0x0F in a 4-bit frame.
            if (c.format.data_width < 8)
                frame &= static_cast<uint8_t>((1U << c.format.data_width) - 1);
        }
        input.receive({.frames = frames, .format = c.format, .crc = c.crc}, seen);
        EXPECT_EQ(seen, c.seen) << c.name;
    }
}

TEST(SpiShiftRegister, KeepsAPartialByteUntilItIsRestarted) {
    constexpr spi::Config kNibbles{.mode = spi::Role::Master, .data_width = 4};
    sim::SpiShiftRegister input;
    Bytes seen;
    const Bytes high{0x0A};
    const Bytes low{0x05};
    input.receive({.frames = high, .format = kNibbles}, seen);
    EXPECT_TRUE(seen.empty());
    input.receive({.frames = low, .format = kNibbles}, seen);
    // The nibble A waited in the register, and 5 completes the byte.
    EXPECT_EQ(seen, Bytes{0xA5});

    input.receive({.frames = high, .format = kNibbles}, seen);
    // Drops the waiting A. Without this, the next two nibbles would complete another 0xA5 and
    // leave an A over.
    input.restart();
    // The temporary lives until the call returns, which is as long as the burst's span needs it.
    input.receive({.frames = Bytes{0x05, 0x0A}, .format = kNibbles}, seen);
    EXPECT_EQ(seen, (Bytes{0xA5, 0x5A}));
}

FIRMWARE_TEST(Spi, EndsATransferWithItsCrc) {
    namespace rcc = platform::rcc;
    constexpr unsigned kSpi1 = 1U << 12;
    // The controller sends only while its peripheral is clocked. The other bits of the group are
    // written back as they were.
    rcc::set_enable_bits(rcc::Group::Apb2, rcc::enable_bits(rcc::Group::Apb2) | kSpi1);
    rcc::set_reset_bits(rcc::Group::Apb2, rcc::reset_bits(rcc::Group::Apb2) & ~kSpi1);
    // The listener stays registered after this function returns, so it shares ownership of what it
    // writes to.
    auto seen = std::make_shared<std::vector<sim::SpiBurst>>();
    auto frames = std::make_shared<Bytes>();
    sim::on_spi_bytes(spi::Instance::Spi1, [seen, frames](const sim::SpiBurst& burst) {
        // The frames are copied out here and left out of the stored burst, whose span would point
        // into the controller's reused FIFO.
        frames->insert(frames->end(), burst.frames.begin(), burst.frames.end());
        seen->push_back({.format = burst.format, .crc = burst.crc});
    });

    spi::Config format = kMaster;
    format.crc_mode = true;
    spi::configure(spi::Instance::Spi1, format);
    spi::set_internal_select(spi::Instance::Spi1, true);
    spi::set_enabled(spi::Instance::Spi1, true);
    spi::start(spi::Instance::Spi1);
    for (const char c : std::string_view{"123456789"}) spi::write(spi::Instance::Spi1, c);
    // Nine bytes do not fill the FIFO, so nothing leaves until the loop below asks for completion.
    EXPECT_TRUE(seen->empty());
    // The first call sends everything. It would loop forever if a setup step above were missing
    // and the bytes stayed in the FIFO.
    while (!spi::is_tx_complete(spi::Instance::Spi1)) {
    }
    // The check value of CRC-8 with the polynomial 07 and no final XOR.
    ASSERT_EQ(seen->size(), 1U);
    EXPECT_EQ(seen->back().crc, 0xF4U);
    EXPECT_EQ(*frames, (Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

} // namespace
