#include "applications/services/status_bar/status_bar.h"

#include "applications/services/audio/audio.h"
#include "lib/ble/ble.h"
#include "tests/support/gui.h"
#include "tests/support/wifi.h"
#include "tests/support/wires.h"

namespace {

using namespace test;

constexpr auto Back = GuiDisplayIdBack;

/// The pixels of these rows of the bar.
std::vector<uint32_t> rows(int first, int last) {
    std::vector<uint32_t> pixels;
    for (int y = first; y <= last; ++y) {
        for (int x = 148; x < 160; ++x) pixels.push_back(pixel(Back, x, y));
    }
    return pixels;
}

bool is_dark(const std::vector<uint32_t>& pixels) {
    return std::ranges::max(pixels) == 0;
}

FIRMWARE_TEST(StatusBar, FollowsWifiVolumeCableAndCharge) {
    start_gui();
    Wifi* const wifi = start_wifi();
    start_service(audio_srv, "audio");
    start_service(ble_srv, "ble");
    start_service(status_bar_srv, "status_bar");
    const vesk::Record<Audio> audio{"audio"};
    const vesk::Record<Power> power{"power"};
    const auto shows_the_charge = [&] {
        PowerInfo info;
        power_get_info(power.get(), &info);
        return texts(root(Back, GuiLayerIdSystem)) == Texts{std::to_string(info.charge)};
    };
    vesk_delay_ms(3000);
    EXPECT_TRUE(shows_the_charge());
    EXPECT_GE(lit_area(Back).x1, 148);

    const auto disconnected = rows(2, 9);
    join_wifi(wifi);
    settle();
    const auto connected = rows(2, 9);
    EXPECT_NE(connected, disconnected);
    set("access_point=0");
    EXPECT_TRUE(wait_until([&] { return rows(2, 9) != connected && rows(2, 9) != disconnected; }));

    const auto sound_on = rows(13, 20);
    audio_set_volume(audio.get(), 0);
    EXPECT_TRUE(wait_until([&] { return rows(13, 20) != sound_on; }));
    audio_set_volume(audio.get(), 0.01F);
    EXPECT_TRUE(wait_until([&] { return rows(13, 20) == sound_on; }));

    const auto charging = rows(50, 70);
    EXPECT_FALSE(is_dark(rows(24, 35)));
    set("usb=0");
    EXPECT_TRUE(wait_until([&] { return is_dark(rows(24, 35)) && rows(50, 70) != charging; }));

    const Texts before = texts(root(Back, GuiLayerIdSystem));
    set("battery=30");
    EXPECT_TRUE(wait_until(
        [&] { return texts(root(Back, GuiLayerIdSystem)) != before && shows_the_charge(); },
        120'000));
}

} // namespace
