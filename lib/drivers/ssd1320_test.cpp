#include "lib/drivers/ssd1320.h"

#include "lib/toolbox/hex.h"
#include "sim/chips/ssd1320.h"
#include "sim/mcu/spi.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"

namespace {

using namespace sim::literals;
using Lines = std::vector<std::string>;

/// A line for each command, for each run of pixel data, and for each switching of the supply.
struct OledProbe : test::Probe<std::string> {
    OledProbe() {
        sim::on_spi_bytes(
            platform::spi::Instance::Spi1, [seen = seen_](const sim::SpiBurst& burst) {
                const std::string line =
                    sim::pin("PC4").level() ? "data" : hex_bytes_to_string(burst.frames);
                if (line != "data" || seen->empty() || seen->back() != line) seen->push_back(line);
            });
        sim::pin("PC0").on_change([seen = seen_](bool on) { seen->push_back(on ? "on" : "off"); });
    }
};

FIRMWARE_TEST(Ssd1320, IsConfiguredAndClearedBeforeItGetsItsSupply) {
    const OledProbe wire;
    ssd1320_init();
    EXPECT_EQ(wire.take(),
              (Lines{"ae",   "d522", "a84f", "d378",         "a200",
                     "a1",   "c0",   "da32", "8127",         "bc0c",
                     "d962", "db30", "ad10", "d8d5f021",     "be0204070a0e12161b1f24292f343a3f",
                     "2000", "a4",   "a6",   "21004f22009f", "data",
                     "on",   "af"}));

    ssd1320_sleep_mode(true);
    ssd1320_sleep_mode(false);
    EXPECT_EQ(wire.take(), (Lines{"off", "ae", "on", "af"}));
}

FIRMWARE_TEST(Ssd1320, ShowsAFrameAndKeepsItThroughSleep) {
    ssd1320_init();
    std::vector<uint8_t> frame(kSsd1320FrameSize);
    frame.front() = 0x1F;
    frame.back() = 0x80;
    sim::oled::Picture expected{};
    expected[0] = 255;
    expected[1] = 17;
    expected.back() = 136;

    // 51,248 bits at 80 MHz.
    EXPECT_NEAR(test::time_of([&] { ssd1320_draw(frame.data()); }), 641_us, 10_us);
    ssd1320_set_contrast(25);
    EXPECT_EQ(sim::oled::picture(), expected);
    EXPECT_EQ(sim::oled::contrast(), 25);

    const test::PinProbe frame_signal{"PC5"};
    ssd1320_sleep_mode(true);
    vesk_delay_ms(100);
    EXPECT_EQ(sim::oled::picture(), sim::oled::Picture{});
    EXPECT_TRUE(frame_signal.take().empty());

    ssd1320_sleep_mode(false);
    vesk_delay_ms(105);
    EXPECT_EQ(sim::oled::picture(), expected);
    EXPECT_EQ(frame_signal.take().size(), 2U * 6);

    ssd1320_clear();
    EXPECT_EQ(sim::oled::picture(), sim::oled::Picture{});
}

FIRMWARE_TEST(Ssd1320, ATableMayWaitButMustBeWellFormed) {
    const auto play = [](std::vector<uint8_t> table) {
        ssd1320_send_init_sequence(table.data(), table.size());
    };
    const OledProbe wire;
    EXPECT_NEAR(test::time_of([&] { play({254, 10, 255}); }), 10500_us, 600_us);
    EXPECT_EQ(wire.take(), Lines{});

    EXPECT_CRASH(play({0, 0xAE}), "vesk_check failed");
    EXPECT_CRASH(play({2, 0xAE, 255}), "vesk_check failed");
    EXPECT_CRASH(play(std::vector<uint8_t>(40, 16)), "vesk_check failed");
}

} // namespace
