/*
 * Builds small trees on a screen of 100 by 80 pixels and compares the resulting areas with values
 * worked out by hand. The tests first cover flex and free placement, then scrolling in a column of
 * equal items, and last which style supplies a property. All share one bench, and the scrolling
 * tests step its clock to let animations run.
 */
#include "lib/gfx/test_bench.h"

namespace gfx {
namespace {

using Layouts = Bench;
using Scrolling = Bench;
using Styles = Bench;

TEST_F(Layouts, MainPlacementSpreadsWhatIsLeft) {
    // 100 - (10 + 20 + 10) - 2 gaps of 3 leaves 54.
    const std::pair<FlexAlign, std::array<Coord, 3>> cases[]{
        {FlexAlign::Start, {0, 13, 36}},       {FlexAlign::End, {54, 67, 90}},
        {FlexAlign::Center, {27, 40, 63}},     {FlexAlign::SpaceEvenly, {13, 39, 75}},
        {FlexAlign::SpaceAround, {9, 40, 81}}, {FlexAlign::SpaceBetween, {0, 40, 90}},
    };
    screen->set(prop::pad_column, 3);
    const std::array items{box(screen, 10, 5), box(screen, 20, 5), box(screen, 10, 5)};
    // Neither this hidden box nor the next, which ignores the layout, may take room or add a gap.
    box(screen, 50, 5)->set_visible(false);
    box(screen, 50, 5)->set_flag(Flag::IgnoreLayout);
    // Spacing adds to the gap: SpaceEvenly puts 54 / 4 = 13 before the first item, and the second
    // starts at 13 + 10 + 3 + 13 = 39.
    for (const auto& [place, lefts] : cases) {
        screen->set_flex_align(place, FlexAlign::Start, FlexAlign::Start);
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(area_of(items[i]).x1, lefts[i]) << static_cast<int>(place);
        }
    }
}

TEST_F(Layouts, ItemsLieInTheirTrackAndTheTrackInTheContainer) {
    screen->set_flex_flow(FlexFlow::ColumnReverse).set_padding(4, 6, 2, 0);
    screen->set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::End);
    Object* narrow = box(screen, 10, 5);
    Object* wide = &box(screen, 28, 7)->set_margin(2, 0, -1, 3);
    // With its margin the wide box takes 30 of the inner 90, so the track starts at 4 + 60 = 64
    // and the box at 66. It was added last and lies on top because the flow is reversed; the
    // narrow box is centred at 64 + 10.
    EXPECT_EQ(area_of(wide), Area::at(66, 1, 28, 7));
    EXPECT_EQ(area_of(narrow), Area::at(74, 11, 10, 5));
}

TEST_F(Layouts, GrowingItemsShareByWeightWithinTheirLimits) {
    screen->set_flex_flow(FlexFlow::Row);
    box(screen, 10, 5);
    Object* one = &box(screen, 0, 5)->set(prop::flex_grow, 1);
    Object* two = &box(screen, 0, 5)->set(prop::flex_grow, 2);
    EXPECT_EQ(area_of(one), Area::at(10, 0, 30, 5));
    EXPECT_EQ(area_of(two), Area::at(40, 0, 60, 5));
    // A quarter of 100 caps the second box at 25, and the first takes the other 65 of the 90 left.
    two->set(prop::max_width, percent(25));
    EXPECT_EQ(area_of(two), Area::at(75, 0, 25, 5));
    two->set(prop::max_width, 99).set(prop::min_width, 80);
    EXPECT_EQ(area_of(one), Area::at(10, 0, 10, 5));
    EXPECT_TRUE(one->is_width_set_by_layout());
    EXPECT_FALSE(one->is_height_set_by_layout());
}

TEST_F(Layouts, AContentSizedParentFollowsItsChildrenAndThenServesPercentages) {
    Object* column = &box(screen, content, content)->set_flex_flow(FlexFlow::Column);
    column->set_padding(1, 2, 3, 4).set(prop::pad_row, -2).align(Align::BottomRight, -1, 0);
    Object* fixed = box(column, 20, 10);
    // Counts as content while the column finds its width of 20 from the fixed box, and then
    // becomes half of that.
    Object* half = box(column, percent(50), 6);
    int size_changes = 0;
    column->on(EventCode::SizeChanged, [&](Event&) { ++size_changes; });
    // Height is padding 3 + 4 plus 10 + 6 less the overlap of 2, or 21, which puts the top at 80 -
    // 21 = 59.
    EXPECT_EQ(area_of(column), Area::at(76, 59, 23, 21));
    EXPECT_EQ(area_of(half), Area::at(77, 70, 10, 6));
    fixed->set(prop::width, 40);
    EXPECT_EQ(area_of(half), Area::at(57, 70, 20, 6));
    fixed->set(prop::translate_y, 5);
    EXPECT_EQ(area_of(fixed), Area::at(57, 67, 40, 10));
    // The first layout and the wider box each changed the size; the translation did not.
    EXPECT_EQ(size_changes, 2);
}

TEST_F(Layouts, EveryAlignmentHasItsPlace) {
    // Listed in the order of the `Align` values. The first two both mean the top left corner, and
    // 45 and 37 are half of 100 - 10 and 80 - 6.
    const Point corners[]{{0, 0},   {0, 0},   {45, 0}, {90, 0},  {0, 74},
                          {45, 74}, {90, 74}, {0, 37}, {90, 37}, {45, 37}};
    Object* object = box(screen, 10, 6);
    for (size_t i = 0; i < std::size(corners); ++i) {
        object->align(static_cast<Align>(i), 2, -1);
        EXPECT_EQ(area_of(object), Area::at(corners[i].x + 2, corners[i].y - 1, 10, 6)) << i;
    }
}

TEST_F(Layouts, AbsurdSizesCostNoMoreThanWhatShows) {
    Object* object = &box(screen, INT32_MAX, INT32_MAX)->set_background(white).set_pos(-5, -5);
    object->set(prop::radius, 3).set(prop::border_width, INT32_MAX).set(prop::opacity, 254);
    // The percentage and the positions at the ends of the integer range put the clamping to the
    // test.
    box(object, INT32_MIN, percent(INT32_MAX))->set_pos(INT32_MIN, INT32_MAX);
    EXPECT_EQ(pixel(99, 79), black);
}

// A column 30 high with items of 10 and padding of 2 above and 3 below. Five items can scroll by 2
// + 50 + 3 - 30 = 25. The view belongs to its parent, and the list only points to it.
struct List {
    List(Object* parent, int count) : view{create<Object>(parent)} {
        view->set_size(20, 30).set_flex_flow(FlexFlow::Column).set_padding(0, 0, 2, 3);
        for (int i = 0; i < count; ++i) {
            Object* item = &create<Object>(view)->set_size(20, 10);
            item->set_flag(Flag::ScrollOnFocus);
            group.add(item);
        }
    }

    Object* view;
    Group group;
};

TEST_F(Scrolling, StaysWithinTheContent) {
    const List list{screen, 5};
    list.view->scroll_by_bounded(0, -7);
    EXPECT_EQ(area_of(list.view->children()[0]).y1, -5);
    EXPECT_EQ(list.view->scroll_bottom(), 18);
    list.view->scroll_by_bounded(-9, -100);
    EXPECT_EQ(list.view->scroll(), (Point{0, 25}));
    // One item fewer lowers the limit to 15, and the next layout pulls the scroll back from 25.
    destroy(list.view->children()[4]);
    display.update_layout();
    EXPECT_EQ(list.view->scroll_top(), 15);
}

TEST_F(Scrolling, FollowsTheFocusAsTheScrollBeginHandlerSays) {
    List list{screen, 5};
    list.view->on(EventCode::ScrollBegin, [](Event& event) { event.animation->delay = 600; });
    list.group.focus(list.group.members()[3]);
    // The handler's delay has just run out here, so nothing has moved yet. The fourth item ends at
    // 42, and with the padding of 3 it needs a scroll of 15.
    advance(600);
    EXPECT_EQ(list.view->scroll_top(), 0);
    advance(300);
    EXPECT_EQ(list.view->scroll_top(), 15);
}

TEST_F(Scrolling, SnapCentresEvenTheLastItemAndTheFocusStopsThere) {
    List list{screen, 3};
    list.view->set_flag(Flag::SnapCenter);
    list.group.members()[1]->set_visible(false);
    list.group.focus_next();
    list.group.focus_next();
    advance(300);
    EXPECT_EQ(list.group.focused_index(), 2U);
    // The inner height is 25, so the centred item lies at 2 + (25 - 10) / 2 = 9. The content would
    // fit without scrolling, which shows that snapping goes past the usual limit.
    EXPECT_EQ(area_of(list.group.focused()).y1, 9);
    destroy(list.group.focused());
    EXPECT_TRUE(list.group.members().back()->has_state(State::Focused));
}

TEST_F(Styles, StateBeatsOwnBeatsLaterAndTextIsInherited) {
    const auto colored = [](uint32_t hex) {
        return Style{}.set(prop::text_color, rgb(hex)).set(prop::bg_color, rgb(hex));
    };
    const Style styles[]{colored(1), colored(2), colored(3), colored(4)};
    Object* parent = create<Object>(screen);
    const Object* child = create<Object>(parent);
    // Added before the focused style and yet stronger below, because the state decides and not the
    // order of adding.
    parent->add_style(styles[0], State::Edited);
    parent->add_style(styles[1], State::Focused);
    parent->add_style(styles[2]);
    parent->add_style(styles[3]);
    parent->add_style(styles[0], Part::Scrollbar);
    EXPECT_EQ(child->get(prop::text_color), rgb(4));
    parent->set(prop::text_color, rgb(5));
    // Added after the object's own colour, and still weaker than it.
    parent->add_style(styles[2]);
    EXPECT_EQ(child->get(prop::text_color), rgb(5));
    parent->set_state(State::Focused);
    EXPECT_EQ(child->get(prop::text_color), rgb(2));
    parent->set_state(State::Edited);
    EXPECT_EQ(child->get(prop::text_color), rgb(1));
    // The background is not inherited, so the child keeps its own.
    EXPECT_EQ(child->get(prop::bg_color), white);
    parent->remove_styles();
    EXPECT_EQ(child->get(prop::text_color), white);
}

} // namespace
} // namespace gfx
