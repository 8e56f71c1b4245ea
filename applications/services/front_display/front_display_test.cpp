/*
 * Tests the display against a simulated matrix, from the encoding functions alone up to the whole
 * service. The encoding tests compare tables and bytes worked out by hand, one test drives the
 * scan and the driver directly, and the others go through the service's public calls. These begin
 * with start_white, so that the duty of the first LED shows the brightness in force, and they
 * judge by that duty or by what the simulated chips received.
 */
#include "applications/services/front_display/front_display.h"

#include "applications/services/front_display/front_display_driver.h"
#include "applications/services/front_display/front_display_scan.h"
#include "applications/services/front_display/led_encoding.h"
#include "applications/services/power/power.h"
#include "sim/chips/led_matrix.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"
#include "vesk_hal/display.h"

namespace {

using Bytes = std::vector<uint8_t>;

const sim::LedMatrix& matrix() {
    return sim::get<sim::LedMatrix>();
}

/// The duty of the first LED, in percent.
int level() {
    // Adding half the divisor rounds to the nearest percent: a duty of 32768 gives 50.
    return (matrix().duty()[0] * 100 + 32767) / 65535;
}

/// The levels that the matrix goes through.
std::vector<int> levels_during(uint32_t ms) {
    std::vector<int> seen;
    for (int last = level(); ms-- != 0; vesk_delay_tick(1)) {
        // The exchange stores the new sample and hands back the previous one, so a level is noted
        // only when it changes. The level at the start is left out.
        if (std::exchange(last, level()) != level()) seen.push_back(last);
    }
    return seen;
}

// Starts the services that the display depends on first. The temporary frame may go at the end of
// its statement, because drawing returns only after the copy.
FrontDisplaySrv* start_white() {
    test::start_storage();
    test::start_service(power_srv_app, "power_srv");
    test::start_service(front_display_srv, "front_display");
    FrontDisplaySrv* display = vesk::Record<FrontDisplaySrv>{RECORD_FRONT_DISPLAY}.get();
    front_display_draw(display, Bytes(kFrontDisplayFrameSize, 255).data());
    vesk_delay_ms(10);
    return display;
}

// Entry 51 is a fifth of 255. Results are rounded up, so 723.4 becomes 724 and 32767.5 becomes
// 32768. A brightness of 200 must act like 100, and 0 must leave the table black.
TEST(LedEncoding, GammaFollowsTheBrightness) {
    // 65535 x 0.2^2.8 = 723.4 and 32767.5 x 0.2^2.65 = 460.4.
    const std::array<int, 3> cases[]{
        {100, 724, 65535}, {200, 724, 65535}, {50, 461, 32768}, {0, 0, 0}};
    for (const auto& [brightness, fifth, full] : cases) {
        LedGammaTable lut;
        front_display_gamma_lut_generate(lut, brightness, 2.8F);
        EXPECT_EQ(lut[51], fifth);
        EXPECT_EQ(lut[255], full);
    }
}

TEST(LedEncoding, PixelsLandInTheirSlotsAndEveryTransferLatches) {
    Bytes frame(kFrontDisplayFrameSize);
    frame.front() = frame.back() = 1;
    std::array<uint8_t, kLedFrameStreamSize> stream, expected{};
    led_driver_encode_frame(stream, frame.data(), LedGammaTable{0, 0x1F80});
    // The first byte is the blue of pixel 0, which belongs in slot 26; the last is the red of
    // pixel 1151, in slot 1104. A slot has three words. The value 0x1F80 spreads to 01 55 40 00.
    for (const size_t word : {26 * 3, 1104 * 3 + 2}) {
        std::copy_n(Bytes{0x01, 0x55, 0x40}.begin(), 3, &expected[word * 4]);
    }
    // Each transfer is 36 bytes long and has LE high for its last clock, which is bit 1 of its
    // last byte.
    for (size_t end = 35; end < expected.size(); end += 36) expected[end] = 0x02;
    EXPECT_EQ(stream, expected);
}

FIRMWARE_TEST(FrontDisplay, ConfiguresTheChipsAndSendsElevenStartFramesEvenWhenHeldUp) {
    vesk_hal_display_power_pin_init();
    vesk_hal_display_power_enable();
    // Nothing has been initialised yet, so both calls must return without touching the hardware.
    front_display_scan_deinit();
    front_display_driver_deinit();
    front_display_scan_init();
    front_display_driver_init(100);
    front_display_scan_start();
    // Competes with the start sequence at the highest priority, so the gaps between frames
    // stretch. The count must still be right, because the driver waits for completions and not
    // just for time.
    vesk::Thread hog{"Hog", 1024,
                     [] {
                         for (int i = 0; i < 20; ++i) {
                             vesk_delay_tick(1);
                             vesk_delay_us(4000);
                         }
                     },
                     VeskThreadPriorityHighest};
    hog.start();
    front_display_driver_start();
    hog.join();
    // The last start frame is still under way when the start returns, and only its end lights the
    // matrix.
    vesk_delay_ms(5);

    const sim::LedChain& chain = matrix().chain();
    // One black frame from the initialisation and eleven start frames, of which the last has no
    // vsync.
    EXPECT_EQ(chain.frames(), 1U + 11U);
    EXPECT_EQ(chain.vsyncs(), 10U);
    EXPECT_EQ(chain.errors(), 0U);
    EXPECT_TRUE(matrix().lit());
    for (unsigned chip = 0; chip < 9; ++chip) {
        EXPECT_EQ(chain.configuration(chip, 1), 0x1730);
        // The words for blue, green and red, which differ only in their blanking of 23, 28 and 31.
        EXPECT_EQ(chain.configuration(chip, 2), (std::array{0x5FFF, 0x73FF, 0x7FFF}[chip % 3]));
        EXPECT_EQ(chain.configuration(chip, 3), 0x41F7);
        EXPECT_EQ(chain.configuration(chip, 4), 0x4001);
    }
}

FIRMWARE_TEST(FrontDisplay, ShowsTheLastOfFramesThatComeTooFast) {
    FrontDisplaySrv* display = start_white();
    const unsigned before = matrix().chain().frames();
    for (const uint8_t grey : {10, 20, 30, 200}) {
        front_display_draw(display, Bytes(kFrontDisplayFrameSize, grey).data());
    }
    vesk_delay_ms(20);
    EXPECT_EQ(matrix().picture()[100], 200);
    // Four draws may cost only two transfers, so two of the greys never reach the chips.
    EXPECT_EQ(matrix().chain().frames(), before + 2);
}

FIRMWARE_TEST(FrontDisplay, BlankingFadesAPictureThatStandsStillAndEndsAtTheSetBrightness) {
    FrontDisplaySrv* display = start_white();
    front_display_set_brightness(display, {50});
    vesk_delay_ms(10);
    front_display_set_blanked(display, true);
    // The fade goes in steps of 4 points, and the last one is cut short: from 2 to 0 here, from 48
    // to 50 on the way back.
    EXPECT_EQ(levels_during(300), (std::vector{46, 42, 38, 34, 30, 26, 22, 18, 14, 10, 6, 2, 0}));
    // This black frame must be dropped; had it been kept, the level would stay at 0 after the
    // blanking.
    front_display_draw(display, Bytes(kFrontDisplayFrameSize, 0).data());
    front_display_set_blanked(display, false);
    EXPECT_EQ(levels_during(300), (std::vector{4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 50}));

    front_display_set_blanked(display, true);
    vesk_delay_ms(40);
    front_display_set_blanked(display, false);
    // Turning back after 40 ms must climb from where the fade had got to, not from 0.
    EXPECT_EQ(levels_during(300), (std::vector{46, 50}));
}

FIRMWARE_TEST(FrontDisplay, WakesWheneverTheWakeComes) {
    FrontDisplaySrv* display = start_white();
    // Several of the times lie close together around 3 ms, and 0 wakes the display right after the
    // yield.
    for (const uint32_t asleep_us : {0, 1000, 2900, 3100, 3300, 4000, 100'000}) {
        front_display_sleep_mode(display, true);
        vesk_thread_yield();
        vesk_delay_us(asleep_us);
        EXPECT_FALSE(matrix().lit());
        front_display_sleep_mode(display, false);
        // More than the queue holds, while the matrix restarts.
        for (int i = 0; i < 20; ++i) front_display_set_brightness(display, {100});
        vesk_delay_ms(300);
        EXPECT_EQ(level(), 100) << asleep_us;
    }
    front_display_sleep_mode(display, true);
    vesk_delay_ms(10);
    EXPECT_FALSE(sim::pin("PB12").level());
}

FIRMWARE_TEST_WITH(FrontDisplay, WaitsForTheBatteryAndRecoversFromDipsOfItsSupply,
                   [] { test::set("battery_present=0"); }) {
    start_white();
    const auto dip = [](uint32_t ms) {
        test::set("matrix_fault=1");
        vesk_delay_ms(ms);
        test::set("matrix_fault=0");
        vesk_delay_ms(300);
    };
    // Without a battery, even a dip that comes and goes must not make the service send anything.
    dip(5);
    EXPECT_EQ(matrix().chain().frames(), 0U);
    test::set("battery_present=1");
    EXPECT_TRUE(test::wait_until([] { return level() == 100; }));
    for (const uint32_t ms : {1, 500}) {
        dip(ms);
        EXPECT_EQ(level(), 100);
    }
}

} // namespace
