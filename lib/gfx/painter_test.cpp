/*
 * Draws small object trees and compares the pixels with values worked out by hand, with a full
 * redraw or with what a QR scanner reads. Several tests change the same objects step by step, so
 * later expectations build on styles set before. In the pictures `#` is white, `.` black, `r` red
 * and `?` another colour.
 */
#include <fstream>
#include <random>

#include "lib/gfx/test_bench.h"

namespace gfx {
namespace {

using Drawing = Bench;

TEST_F(Drawing, BlendModesActOnAnObjectWithItsChildren) {
    // The background is 0xCC3366 and the group shows 0x66FF33. Multiplied, red gives 204 * 102 /
    // 255 = 82, or 0x52; at opacity 51 the blended colour counts for a fifth and the background
    // for the rest.
    const std::tuple<BlendMode, Opacity, uint32_t> cases[]{
        {BlendMode::Normal, 255, 0x66FF33},      {BlendMode::Normal, 51, 0xB85C5C},
        {BlendMode::Additive, 255, 0xFFFF99},    {BlendMode::Additive, 51, 0xD65C70},
        {BlendMode::Subtractive, 255, 0x660033}, {BlendMode::Multiply, 255, 0x523314},
        {BlendMode::Difference, 255, 0x66CC33},
    };
    screen->set_background(rgb(0xCC3366));
    Object* group = box(screen, 3, 1);
    box(group, 2, 1)->set_background(white); // Covered, so it must not shine through.
    box(group, 2, 1)->set_background(rgb(0x66FF33));
    for (const auto& [mode, opacity, expected] : cases) {
        group->set(prop::blend_mode, mode).set(prop::opacity, opacity);
        EXPECT_EQ(pixel(0, 0), rgb(expected)) << static_cast<int>(mode);
        // No child covers this column, so the group must leave the background alone in each mode.
        EXPECT_EQ(pixel(2, 0), rgb(0xCC3366));
    }
}

TEST_F(Drawing, GradientsRunBetweenTheirStops) {
    Object* object = &box(screen, 6, 6)->set_background(white);
    object->set(prop::bg_gradient, GradientDirection::Horizontal).set(prop::bg_end_stop, 102);
    // The six columns lie at 0, 51, 102 and so on up to 255, so with an end stop of 102 the third
    // is already black.
    EXPECT_EQ(picture(4, 1), Rows{"#?.."});
    EXPECT_EQ(pixel(1, 5), rgb(0x808080));
    object->set(prop::bg_gradient, GradientDirection::Vertical).set(prop::bg_end_stop, 255);
    object->set(prop::bg_gradient_color, white).set(prop::bg_start_opacity, 0);
    // Row 2 of 6 lies at 102, and so does its opacity: white at 102 over black is 0x66.
    EXPECT_EQ(pixel(5, 2), rgb(0x666666));
}

TEST_F(Drawing, CornersBordersAndClipping) {
    Object* object = &box(screen, 8, 8)->set_background(white).set(prop::radius, 4);
    EXPECT_EQ(pixel(0, 0), black);
    EXPECT_EQ(pixel(2, 2), white);
    box(object, 20, 20)->set_background(rgb(0xFF0000));
    // Children are clipped to the parent's rectangle; its round corners hold them back only once
    // `clip_corner` is set.
    EXPECT_EQ(picture(9, 1), Rows{"rrrrrrrr."});
    object->set(prop::clip_corner, true);
    EXPECT_EQ(pixel(7, 7), black);
    object->set(prop::radius, 0).set(prop::border_width, 1).set(prop::border_color, white);
    object->children()[0]->set_size(percent(50), 1);
    object->set_size(6, 3).set(prop::bg_opacity, 0);
    EXPECT_EQ(picture(7, 3), (Rows{"######.", "#rr..#.", "######."}));
}

TEST_F(Drawing, ImagesAreStretchedRecolouredAndReadLive) {
    uint8_t pixels[]{255, 255, 0, 0, 255, 255};
    auto* image = create<Image>(screen);
    image->set_source(Bitmap{PixelFormat::Al88, 3, 1, pixels});
    // Stretched, the columns are white, white, clear, clear, white, white. At -1 the first is cut
    // off, so drawing starts in the middle of a source pixel.
    image->set_size(6, 2).set_pos(-1, 0);
    image->set_stretch(true);
    EXPECT_EQ(picture(6, 2), (Rows{"#..##.", "#..##."}));
    // Clears the first pixel's alpha in the array that the image reads; recolouring at 255 must
    // not bring it back.
    pixels[1] = 0;
    image->set(prop::image_recolor, rgb(0xFF0000)).set(prop::image_recolor_opacity, 255);
    EXPECT_EQ(picture(6, 1), Rows{"...rr."});
}

TEST_F(Drawing, ColourBecomesLuminanceOnAGreySurface) {
    DrawBuffer grey{PixelFormat::L8, 2, 1};
    Painter{grey.surface()}.fill(Area::at(0, 0, 1, 1), rgb(0xFF0000));
    Painter{grey.surface()}.fill(Area::at(1, 0, 9, 9), white, 100);
    EXPECT_EQ(grey.bitmap().data[0], 76);
    EXPECT_EQ(grey.bitmap().data[1], 100);
}

TEST_F(Drawing, ABarFillsFromTheLeftOrFromTheBottom) {
    auto* bar = create<Bar>(screen);
    bar->set_size(5, 1).set_padding(1, 0, 0, 0).set(prop::bg_opacity, opaque, Part::Indicator);
    bar->set_value(50);
    EXPECT_EQ(picture(5, 1), Rows{".##.."});
    bar->set_size(2, 4);
    // Now taller than wide, the bar fills upwards: a quarter of 4 rows, to the right of the
    // padding.
    bar->set_value(25);
    EXPECT_EQ(picture(2, 4), (Rows{"..", "..", "..", ".#"}));
}

TEST_F(Drawing, AScreenThatStandsStillIsNotFlushed) {
    auto* label = create<Label>(screen);
    label->set_text("a");
    advance(100);
    label->set_text("a");
    label->set_visible(false);
    advance(100);
    label->set(prop::x, 0).set(prop::text_color, black);
    advance(100);
    // One frame shows the text and one its absence; changing a hidden label must not add a third.
    EXPECT_EQ(display.frame_count(), 2U);
}

TEST_F(Drawing, RedrawingWhatChangedGivesTheSameAsRedrawingAll) {
    std::mt19937 random{1};
    const auto below = [&](size_t limit) { return static_cast<Coord>(random() % limit); };
    std::vector<Object*> objects{screen};
    for (uint32_t i = 1; i < 12; ++i) {
        // Objects 1 and 2 belong to the screen, 3 to 5 to object 1, and so on. Translucent
        // backgrounds let a mistake underneath show.
        objects.push_back(&create<Label>(objects[i / 3])->set_background(rgb(i * 0x153759), 200));
    }
    for (int step = 0; step < 1500; ++step) {
        // Skips index 0, the screen; the others were made as labels, which the cast needs.
        auto* object = static_cast<Label*>(objects[1 + below(objects.size() - 1)]);
        const Length lengths[]{content, percent(below(100)), below(60)};
        switch (below(8)) {
        case 0: object->set_size(lengths[below(3)], lengths[below(3)]); break;
        case 1: object->align(static_cast<Align>(below(10)), below(20) - 5, below(20) - 5); break;
        case 2: object->set_visible(below(4) != 0); break;
        case 3: object->set(prop::layout, static_cast<Layout>(below(2))); break;
        case 4: object->set_text(std::string(below(12), 'a')); break;
        case 5: object->scroll_to_y(below(20)); break;
        case 6: object->set_padding(below(4), below(4), below(4), below(4)); break;
        default: object->move_to_background();
        }
        // Skips about half of the comparisons, so that several changes can fall into one frame.
        if (below(2) != 0) continue;
        display.refresh();
        // A copy, because the next refresh draws into the same frame.
        const Bytes partly(frame.bitmap().bytes().begin(), frame.bitmap().bytes().end());
        screen->invalidate();
        display.refresh();
        ASSERT_EQ(std::memcmp(partly.data(), frame.bitmap().data, partly.size()), 0) << step;
    }
}

TEST_F(Drawing, AScannerReadsOurQrCodes) {
    screen->set_background(white);
    auto* code = create<QrCode>(screen);
    code->align(Align::Center);
    const std::pair<Coord, std::string> cases[]{
        {39, "https://account.example.invalid/link?code=" + std::string(60, 'x')},
        {66, "MT:Y.K9042C00KA0648G00"},
        {66, std::string(255, 'q')},
    };
    for (const auto& [side, text] : cases) {
        code->set_side(side);
        ASSERT_TRUE(code->set_data(text));
        display.refresh();
        DrawBuffer large{PixelFormat::L8, 400, 320};
        Painter{large.surface()}.draw_bitmap(large.bitmap().area(), frame.bitmap());
        const std::string path = testing::TempDir() + "qr" + std::to_string(getpid()) + ".pgm";
        std::ofstream{path} << "P5 400 320 255\n" << text_view(large.bitmap().bytes());
        // `grep` must match the whole line literally. The texts stand in single quotes, so they
        // must not contain one.
        const std::string scan =
            "zbarimg -q --raw --nodbus " + path + " | grep -qxF '" + text + "'";
        EXPECT_EQ(std::system(scan.c_str()), 0) << text;
        std::remove(path.c_str());
    }
    EXPECT_FALSE(code->set_data(std::string(400, 'q')));
}

} // namespace
} // namespace gfx
