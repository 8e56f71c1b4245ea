/*
 * Checks how a label measures, breaks, colours and scrolls its text by comparing areas and small
 * pictures made of characters. The expected values follow from the pictures: a letter advances 3
 * pixels, a space 1, and a line is 2 high. The scrolling tests lay out first and then step the
 * clock by exact amounts, so the order of calls matters there.
 */
#include "lib/gfx/test_bench.h"

namespace gfx {
namespace {

struct Labels : Bench {
    Label* label = create<Label>(screen);
};

TEST_F(Labels, AreAsLargeAsTheirText) {
    label->set_text(
        "a\xC3\xA4 b\nc\xFF\xE2\x82\xAC"); // A stray byte and a letter that the font lacks.
    // The first line needs 3 + 3 + 1 + 3 = 10. A letter space of 1 then adds three gaps, and a
    // line space of -1 takes one row from the 4.
    EXPECT_EQ(area_of(label), Area::at(0, 0, 10, 4));
    screen->set(prop::text_letter_space, 1).set(prop::text_line_space, -1);
    EXPECT_EQ(area_of(label), Area::at(0, 0, 13, 3));
}

TEST_F(Labels, TreatLongTextByTheirMode) {
    const std::tuple<LongMode, Coord, Rows> cases[]{
        {LongMode::Wrap,
         99,
         {"##.##......", "...........", "##.##.##...", "...........", "##........."}},
        {LongMode::Dots,
         5,
         {"##.##......", "...........", "##.##......", "......###..", "..........."}},
        {LongMode::Dots,
         2,
         {"##.##......", "......###..", "...........", "...........", "..........."}},
        {LongMode::Clip,
         99,
         {"##.##..##..", "...........", "...........", "...........", "..........."}},
    };
    // At width 10 the second word, 12 wide, breaks after three letters. With dots only two letters
    // stay, since 6 + 3 fits and 9 + 3 does not.
    label->set_text("ab cdef");
    for (const auto& [mode, max_height, expected] : cases) {
        label->set_long_mode(mode);
        label->set(prop::max_width, 10).set(prop::max_height, max_height);
        EXPECT_EQ(picture(11, 5), expected) << static_cast<int>(mode) << ' ' << max_height;
    }
}

TEST_F(Labels, CentreEachLineAndColourMarkedWords) {
    label->set(prop::width, 13).set(prop::text_align, TextAlign::Center);
    label->set_recolor(true);
    label->set_text("a#FF0000 b c#d\n##");
    EXPECT_EQ(picture(13, 3), (Rows{"##.rr..rr.##.", ".............", ".....##......"}));
}

TEST_F(Labels, ScrollRoundWithAGapOfThreeSpaces) {
    label->set(prop::width, 8);
    label->set_long_mode(LongMode::ScrollCircular);
    label->set_text("abc");
    label->set_scroll_timing({.start_delay = 100, .repeat_delay = 200, .duration = 1200});
    display.update_layout();
    advance(199);
    EXPECT_EQ(picture(9, 1), Rows{"##.##.##."});
    // A pass covers 9 pixels of text and 3 of gap in 1200 ms, so at 800 ms, less the start delay
    // of 100, the offset is 7.
    advance(601);
    // Setting equal timing must not restart the pass: a restart would show offset 7 again below
    // instead of 1.
    label->set_scroll_timing(label->scroll_timing());
    EXPECT_EQ(picture(9, 1), Rows{"#....##.."});
    advance(500 + 200 + 100);
    EXPECT_EQ(picture(9, 1), Rows{"#.##.##.."});
    label->set_text("ab");
    advance(1000);
    EXPECT_EQ(picture(9, 1), Rows{"##.##...."});
}

TEST_F(Labels, ScrollToTheEndAndBack) {
    label->set(prop::width, 5);
    label->set_long_mode(LongMode::Scroll);
    label->set_text("ab c");
    display.update_layout();
    // The text is 5 pixels too wide and moves one in 25 ms; 299 ms after arriving it still rests
    // at the end.
    advance(5 * 25 + 299);
    EXPECT_EQ(picture(5, 1), Rows{"..##."});
    advance(1 + 5 * 25);
    EXPECT_EQ(picture(5, 1), Rows{"##.##"});
}

} // namespace
} // namespace gfx
