/*
 * Checks what the picture widgets really put on the displays, by reading pixels, lit areas and
 * texts back. Changes are made under the GUI lock through change, which then releases it and waits
 * until they show. Timed tests wait for a moment well away from the next event and allow a
 * tolerance, so that small delays do not matter.
 */
#include "applications/services/gui/modules/canvas.h"
#include "applications/services/gui/modules/countdown.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/mirror_card.h"
#include "applications/services/gui/modules/progress_bar.h"
#include "applications/services/gui/modules/transition_overlay.h"
#include "tests/support/firmware_test.h"
#include "tests/support/gui.h"
#include "vesk_hal/rtc.h"

namespace {

using namespace test;
using gfx::Area;

constexpr auto Front = GuiDisplayIdFront;
// Color lists blue, green, red and alpha in this order, while pixel answers with red in the
// highest byte: kRed reads back as 0xFF0000.
constexpr Color kRed{0, 0, 255, 255};
constexpr Color kBlue{255, 0, 0, 255};
constexpr const char* kWave = "/ext/apps_assets/shared/animations/wave_invitation_72x16.anim";

/// Changes widgets and waits until the change shows.
void change(auto action) {
    {
        // The inner block ends the lock before settle waits, because the GUI thread needs the lock
        // to draw the change.
        const GuiLock lock;
        action();
    }
    settle();
}

template <typename T>
WidgetPtr<T> make(T* (*alloc)(Widget*), GuiDisplayId display = Front) {
    Widget* parent = root(display);
    const GuiLock lock;
    return WidgetPtr<T>{alloc(parent)};
}

FIRMWARE_TEST(Countdown, ShowsAnyDistanceAtOnce) {
    const auto countdown = make(countdown_alloc);
    // The clock is read once, so the timestamps below share one starting point.
    const auto now = static_cast<int64_t>(vesk_hal_rtc_get_timestamp());
    constexpr auto Left = CountdownDirectionTimeLeft, Since = CountdownDirectionTimeSince;
    constexpr auto Always = CountdownShowHourAlways, NonZero = CountdownShowHourWhenNonZero;
    // A time on the wrong side of now counts as zero, and hours may need more than two digits. The
    // last case is 2^63 seconds ago, one more than int64_t holds: 2562047788015215 hours leave
    // 1808 seconds, which is 30:08.
    const std::tuple<int64_t, CountdownDirection, CountdownShowHour, const char*> cases[] = {
        {now + 90, Left, NonZero, "01:30"},
        {now + 90, Left, Always, "00:01:30"},
        {now + 90, Since, NonZero, "00:00"},
        {now - 300 * 3600 - 61, Since, NonZero, "300:01:01"},
        {INT64_MIN, Left, NonZero, "00:00"},
        {INT64_MIN + now, Since, Always, "2562047788015215:30:08"},
    };
    // Held over the whole loop, so the text that is read is the one countdown_begin set itself,
    // not one from a later tick.
    const GuiLock lock;
    for (const auto& [timestamp, direction, hours, text] : cases) {
        countdown_begin(countdown.get(), timestamp, direction, hours);
        EXPECT_EQ(texts(countdown.get()), Texts{text});
    }
}

FIRMWARE_TEST(Countdown, CallsBackEverySecondAtZeroUntilItIsStopped) {
    const auto countdown = make(countdown_alloc);
    // Waits until the middle of a second: at 300 ms past it waits 1200, at 800 ms past it waits
    // 700. The checks below then lie about half a second from any tick.
    vesk_delay_ms(1500 - vesk_hal_rtc_get_timestamp_ms() % 1000);
    int calls = 0;
    change([&] {
        countdown_set_callback(countdown.get(), [&] { ++calls; });
        countdown_begin(countdown.get(), static_cast<int64_t>(vesk_hal_rtc_get_timestamp()) + 2,
                        CountdownDirectionTimeLeft, CountdownShowHourWhenNonZero);
    });
    vesk_delay_ms(1000);
    EXPECT_EQ(std::pair(texts(countdown.get()), calls), std::pair(Texts{"00:01"}, 0));
    // The countdown reaches zero half a second into this wait and calls back then and at the next
    // two seconds, which makes 3. The wait after the stop must add none.
    vesk_delay_ms(3000);
    change([&] { countdown_stop(countdown.get()); });
    vesk_delay_ms(3000);
    EXPECT_EQ(calls, 3);
}

FIRMWARE_TEST(Image, AFileThatIsMissingShowsTheErrorIcon) {
    const auto image = make(image_alloc);
    change([&] { EXPECT_FALSE(image_set_source(image.get(), "/ext/none.image")); });
    // The icon for a failed load measures 9 by 9, and the image takes that size.
    EXPECT_EQ(image->area(), Area::at(0, 0, 9, 9));
    EXPECT_FALSE(lit_area(Front).empty());
}

FIRMWARE_TEST(ProgressBar, FillsItsShareOfTheWidth) {
    const auto bar = make(progress_bar_alloc);
    change([&] { progress_bar_set_value(bar.get(), 25); });
    EXPECT_EQ(pixel(Front, 0, 8), 0x104224U);
    // On a bar 72 pixels wide, 25 percent is 18 pixels, so column 17 is the last filled one and
    // column 18 shows the track.
    EXPECT_EQ(pixel(Front, 17, 8), 0x16A34AU);
    EXPECT_EQ(pixel(Front, 18, 8), 0x333333U);
}

FIRMWARE_TEST(FlexBox, LaysOutARowFromTheStartAndAColumnWhenAsked) {
    const auto box = make(flex_box_alloc);
    change([&] {
        flex_box_set_spacing(box.get(), 2);
        for (int i = 0; i < 2; ++i) {
            widget_alloc(box.get())->set_size(3, 3).set_background(gfx::white);
        }
    });
    // Two boxes of 3 with a gap of 2 make 8 along the row.
    EXPECT_EQ(lit_area(Front), Area::at(0, 0, 8, 3));
    change([&] {
        flex_box_set_flow(box.get(), FlexBoxFlowColumn);
        // The spacing is given again after the flow, so the test does not rely on the row's gap
        // carrying over to the column.
        flex_box_set_spacing(box.get(), 2);
    });
    EXPECT_EQ(lit_area(Front), Area::at(0, 0, 3, 8));
}

FIRMWARE_TEST(AnimPlayer, APathThatFailedIsTriedAgain) {
    const auto player = make(anim_player_alloc);
    change([&] { EXPECT_FALSE(anim_player_set_source(player.get(), "/ext/late.anim")); });
    EXPECT_EQ(player->area(), Area::at(0, 0, 9, 9));

    ASSERT_EQ(storage_common_copy(start_storage(), kWave, "/ext/late.anim"), FSE_OK);
    // The path is the same as before and now has a file behind it. A player that skipped a path it
    // already knew would still answer false here.
    change([&] { EXPECT_TRUE(anim_player_set_source(player.get(), "/ext/late.anim")); });
    EXPECT_EQ(player->area(), Area::at(0, 0, 72, 16));
}

FIRMWARE_TEST(AnimPlayer, PlaysAtTheFilesRateThroughAWindowAndMayFreeItself) {
    for (const auto option : {AnimPlayerOptionNone, AnimPlayerOptionIntermediateInternalBuffer}) {
        auto player = make(anim_player_alloc);
        AnimFileInfo info{};
        Area lit;
        uint32_t start = 0, end = 0;
        change([&] {
            anim_player_set_source_ex(player.get(), kWave, option);
            anim_player_set_section(player.get(), AnimFilePlayFlagNone, "default");
            widget_set_width(player.get(), 20);
            // Read now, since the player and its file will be gone when the length is compared.
            info = anim_file_info(player->file.get());
            anim_player_set_frame_callback(player.get(), [&](AnimFileFrameInfo frame) {
                // The clock starts with the first frame of the requested section, so the time
                // before the switch does not count.
                if (frame.flags & AnimFileFrameFlagSwitchToRequested) start = vesk_get_tick();
                lit = lit.joined(lit_area(Front));
                if (frame.flags & AnimFileFrameFlagFinished) {
                    end = vesk_get_tick();
                    // Frees the player from inside its own callback. It comes last, so nothing the
                    // callback holds is used after that.
                    player.reset();
                }
            });
        });
        vesk_delay_ms(3000);
        EXPECT_FALSE(player);
        // The time per frame is whole milliseconds, as in 1000 / 30 = 33, and the total may be off
        // by 16 ms.
        EXPECT_NEAR(end - start, info.frames * (1000 / info.fps), 16);
        // The animation is 72 wide but the widget only 20, so nothing may be lit beyond column 19.
        EXPECT_EQ(lit.x2, 19);
    }
}

FIRMWARE_TEST(SnapImage, BlursAndDimsWhatTheDisplayShowed) {
    const auto scene = make(widget_alloc);
    // Each case gives blur, dim and the blue expected in the corner and in the middle. Strong blur
    // darkens the corner while the middle keeps its 180. Dimming acts evenly: 180 * (255 - 85) /
    // 255 = 120, and 255 leaves black.
    const std::tuple<uint8_t, uint8_t, uint32_t, uint32_t> cases[] = {
        {126, 0, 180, 180}, {200, 0, 80, 180}, {255, 0, 55, 180}, {0, 85, 120, 120}, {0, 255, 0, 0},
    };
    for (const auto& [blur, dim, corner, middle] : cases) {
        change([&] { widget_set_background_color(scene.get(), {180, 0, 0, 255}); });
        const auto snap = make(snap_image_alloc);
        change([&] {
            snap_image_set_effect(snap.get(), SnapImageEffectBlur, blur);
            snap_image_set_effect(snap.get(), SnapImageEffectDim, dim);
            snap_image_capture_display(snap.get());
            // The scene turns red after the capture, so any red in the pixels would mean that the
            // live scene is showing instead of the snapshot.
            widget_set_background_color(scene.get(), kRed);
        });
        EXPECT_EQ(std::pair(pixel(Front, 0, 0), pixel(Front, 36, 8)), std::pair(corner, middle));
    }
}

FIRMWARE_TEST(TransitionOverlay, FadesFromTheOldPictureThroughItsColourToTheNew) {
    const auto scene = make(widget_alloc);
    const auto overlay = make(transition_overlay_alloc);
    const auto begin = [&](Color next) {
        transition_overlay_set_preset(overlay.get(), {.timings = {1000, 2000}});
        transition_overlay_show(overlay.get());
        widget_set_background_color(scene.get(), next);
    };
    // Red gets a change of its own, because it must be on the display before the overlay captures
    // what is shown.
    change([&] { widget_set_background_color(scene.get(), kRed); });
    change([&] { begin(kBlue); });
    // The scene is blue already, but the overlay holds the old picture until it is started.
    EXPECT_EQ(pixel(Front, 5, 5), 0xFF0000U);

    change([&] { transition_overlay_start(overlay.get()); });
    // The old picture fades out for 1000 ms and the new one fades in for 2000 ms. About 500 ms in,
    // red is at half strength; about 2000 ms in, blue is.
    vesk_delay_ms(450);
    EXPECT_NEAR(pixel(Front, 5, 5), 0x800000, 0x200000);
    vesk_delay_ms(1500);
    EXPECT_NEAR(pixel(Front, 5, 5), 0x80, 0x20);

    // The next one begins while the frozen picture of this one is hidden.
    change([&] { begin(kRed); });
    // The new transition starts from what was visible, the half-faded blue, and not from the full
    // blue scene or the red that follows.
    EXPECT_NEAR(pixel(Front, 5, 5), 0x80, 0x20);
    change([&] { transition_overlay_start(overlay.get()); });
    vesk_delay_ms(3000);
    EXPECT_EQ(pixel(Front, 5, 5), 0xFF0000U);
    EXPECT_FALSE(overlay->visible());
}

FIRMWARE_TEST(TransitionOverlay, AMaskPlaysOverThePicturesWhileAPressDipsThem) {
    const auto scene = make(widget_alloc);
    const auto overlay = make(transition_overlay_alloc);
    change([&] { widget_set_background_color(scene.get(), kRed); });
    change([&] {
        transition_overlay_set_preset(overlay.get(), {.type = TransitionOverlayTypeMask,
                                                      .blend_mode = TransitionOverlayBlendModeAdd,
                                                      .timings = {300, 600},
                                                      .effect = TransitionOverlayEffectPress,
                                                      .file_path = kWave});
        transition_overlay_set_pressed_widget(overlay.get(), scene.get());
        transition_overlay_show(overlay.get());
        widget_set_background_color(scene.get(), kBlue);
        transition_overlay_start(overlay.get());
    });
    // Light that is added leaves the picture's own channel full.
    std::string pictures;
    gfx::Coord deepest = 0;
    bool wave_seen = false;
    // Sampling for 1000 ms covers both timings, 300 and 600. The lock is taken inside the body and
    // so is free again during the delay, which lets the GUI draw.
    for (int ms = 0; ms < 1000; ms += 4, vesk_delay_ms(4)) {
        const GuiLock lock;
        const uint32_t color = pixel(Front, 36, 8);
        const char picture = color >> 16 == 0xFF ? 'r' : (color & 0xFF) == 0xFF ? 'b' : '?';
        // A letter is added when it differs from the last one, so "rb" stands for one hard change
        // from red to blue. A faded or mixed colour would leave a question mark between them.
        if (!pictures.ends_with(picture)) pictures += picture;
        // Neither scene colour contains green, so any green must come from the wave.
        wave_seen |= (color & 0xFF00) != 0;
        deepest = std::max(deepest, scene->area().y1);
    }
    EXPECT_EQ(pictures, "rb");
    EXPECT_TRUE(wave_seen);
    // The press moves the scene down by at most 3 pixels, and it must be back at 0 afterwards.
    EXPECT_EQ(deepest, 3);
    EXPECT_EQ(scene->area().y1, 0);
    EXPECT_FALSE(overlay->visible());
}

FIRMWARE_TEST(Canvas, DrawsInItsOwnCoordinatesAndTheBackMirrorsIt) {
    // The plus turns the lambda into a function pointer, from which make can deduce the widget
    // type.
    const auto canvas = make(+[](Widget* parent) { return canvas_alloc(parent, 8, 8); });
    const auto mirror = make(display_mirror_alloc, GuiDisplayIdBack);
    change([&] {
        widget_set_pos(canvas.get(), 20, 4);
        canvas_fill(canvas.get());
    });
    EXPECT_EQ(lit_area(Front), Area::at(20, 4, 8, 8));
    settle();
    // The mirror doubles the front and has its picture at 2, 24 on the back display. The canvas at
    // 20, 4 therefore appears 40 and 8 further on and measures 16 by 16.
    EXPECT_EQ(lit_area(GuiDisplayIdBack), Area::at(2 + 40, 24 + 8, 16, 16));

    change([&] {
        canvas_draw_begin(canvas.get());
        canvas_clear(canvas.get());
        // The alpha is 0 here, yet the line is expected in full blue, so the alpha of a line
        // colour has no effect.
        canvas_set_line_color(canvas.get(), {255, 0, 0, 0});
        canvas_draw_line(canvas.get(), 0, 0, 3, 1);
        // Column 8 lies just outside a canvas 8 wide, so this pixel must be dropped. Otherwise the
        // lit area at the end would reach further right.
        canvas_draw_pixel(canvas.get(), 8, 0, kRed);
        canvas_draw_rect(canvas.get(), 1, 2, 3, 3, true);
        canvas_draw_end(canvas.get());
    });
    std::string picture;
    for (int y = 4; y < 9; ++y, picture += '/') {
        for (int x = 20; x < 25; ++x) {
            const uint32_t color = pixel(Front, x, y);
            picture += color == 0xFF ? 'b' : color == 0xFFFFFF ? 'w' : '.';
        }
    }
    // The line covers both its end points in two rows. The filled rectangle from 1, 2 has a blue
    // outline around one white pixel.
    EXPECT_EQ(picture, "bb.../..bb./.bbb./.bwb./.bbb./");
    EXPECT_EQ(lit_area(Front), Area::at(20, 4, 4, 5));
}

} // namespace
