#include "applications/services/back_display/back_display.h"

#include "sim/chips/ssd1320.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"

namespace {

BackDisplaySrv* start() {
    test::start_service(back_display_srv, "back_display");
    return vesk::Record<BackDisplaySrv>{RECORD_BACK_DISPLAY}.get();
}

void draw(BackDisplaySrv* display, uint8_t left, uint8_t rest) {
    std::vector<uint8_t> frame(160 * 80, rest);
    frame[0] = left;
    back_display_draw(display, frame.data());
}

FIRMWARE_TEST(BackDisplay, TheNewestFrameShowsAtTheFrameSignal) {
    BackDisplaySrv* display = start();
    test::set("oled=no_frame_signal");
    draw(display, 0xFF, 0xFF);
    draw(display, 0x1F, 0xE0);
    vesk_delay_ms(100);
    EXPECT_EQ(sim::oled::picture()[0], 0);
    test::set("oled=ok");
    vesk_delay_ms(40);
    EXPECT_EQ(sim::oled::picture()[0], 0x11);
    EXPECT_EQ(sim::oled::picture()[1], 0xEE);
    EXPECT_EQ(sim::oled::picture().back(), 0xEE);
}

FIRMWARE_TEST(BackDisplay, SleepsUntilEveryHolderHasLetGo) {
    BackDisplaySrv* display = start();
    const std::pair<bool, bool> steps[]{
        {false, true}, {true, false}, {true, false}, {false, false}, {false, true}};
    for (const auto& [sleep, lit] : steps) {
        back_display_sleep_mode(display, sleep);
        vesk_delay_ms(200);
        EXPECT_EQ(sim::oled::lit(), lit);
    }
}

} // namespace
