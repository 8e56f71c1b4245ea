/*
 * Drives the list widgets, the dialog and the navigation bar with key presses, and compares what
 * their callbacks recorded and which texts they show. Widgets are built and filled under the GUI
 * lock, which is released again before keys are sent, because the callbacks run on the GUI thread
 * under that same lock. Up moves to the next entry and Down to the previous one, which the
 * expected values depend on.
 */
#include "applications/services/gui/modules/anim_menu.h"
#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/modules/submenu.h"
#include "applications/services/gui/modules/var_item_list.h"
#include "tests/support/firmware_test.h"
#include "tests/support/gui.h"

namespace {

using namespace test;
using Values = std::vector<int>;

constexpr auto Up = InputKeyUp, Down = InputKeyDown, Ok = InputKeyOk, Back = InputKeyBack,
               Start = InputKeyStart;
constexpr GuiDisplayId kDisplays[] = {GuiDisplayIdFront, GuiDisplayIdBack};
constexpr const char* kIcon = "/ext/apps_assets/shared/images/info_front_8x8.image";

template <typename T>
WidgetPtr<T> build(GuiDisplayId display, T* (*alloc)(Widget*), auto fill) {
    // The fill step runs under the same lock as the allocation, so the GUI thread cannot get in
    // between and meet a half-filled widget.
    Widget* parent = root(display);
    const GuiLock lock;
    WidgetPtr<T> widget{alloc(parent)};
    fill(widget.get());
    return widget;
}

// The lambda refers to the caller's vector, so the tests declare their Values before the widget:
// the widget is then destroyed first and cannot report into a vector that is gone.
auto record_in(Values& values) {
    return [&values](auto value) { values.push_back(static_cast<int>(value)); };
}

bool focus_is_in_view(MenuBase* list) {
    const GuiLock lock;
    const gfx::Area row = list->group.focused()->area();
    // A row that is cut off at an edge has an intersection smaller than itself, so equality means
    // that the whole row is inside the list.
    return row.intersection(list->area()) == row;
}

bool consumes(Widget* widget, InputKey key, InputType type = InputTypeShort) {
    const GuiLock lock;
    const InputEvent event{key, type};
    // The event is handed straight to the widget instead of being sent as a press, because the
    // answer whether it was consumed is what the tests want.
    return widget_input(widget, &event);
}

FIRMWARE_TEST(Lists, AMenuSelectsByPositionAndStopsAtItsEnds) {
    for (const GuiDisplayId display : kDisplays) {
        Values chosen;
        const auto menu = build(display, menu_alloc, [&](Menu* list) {
            for (uint32_t i = 0; i < 12; ++i) {
                menu_add_item(list, "Item", "sub", kIcon, 100 + i, record_in(chosen));
            }
            menu_set_selected_item_index(list, 10);
        });
        settle();
        EXPECT_TRUE(focus_is_in_view(menu.get()));
        // Position 10 has index 110. The first Up reaches the last item and the second stays
        // there, so Start reports 111. Two steps down lead to position 9, which reports 109.
        press({Ok, Up, Up, Start, Down, Down, Ok});
        EXPECT_EQ(chosen, (Values{110, 111, 109}));
        EXPECT_EQ(menu_get_selected_item_index(menu.get()), 9U);
        EXPECT_TRUE(focus_is_in_view(menu.get()));
        // A long press is no list key, and Back is left to whoever owns the menu, so neither is
        // consumed.
        EXPECT_FALSE(consumes(menu.get(), Up, InputTypeLong));
        EXPECT_FALSE(consumes(menu.get(), Back));
    }
}

FIRMWARE_TEST(Lists, ASubmenuSelectsByIndex) {
    for (const GuiDisplayId display : kDisplays) {
        Values chosen;
        const auto menu = build(display, submenu_alloc, [&](Submenu* list) {
            for (uint32_t i = 0; i < 300; ++i) {
                submenu_add_item(list, "Item", nullptr, 2 * i, record_in(chosen));
            }
            // The items have the even indexes 0 to 598, so 400 is the entry at position 200. No
            // item has index 1, and the second call must leave the selection where it is.
            submenu_set_selected_item_index(list, 400);
            submenu_set_selected_item_index(list, 1);
        });
        settle();
        EXPECT_TRUE(focus_is_in_view(menu.get()));
        // One step down from index 400 is 398, since neighbours differ by 2.
        press({Ok, Down, Ok});
        EXPECT_EQ(chosen, (Values{400, 398}));
    }
}

FIRMWARE_TEST(Lists, EmptyListsSwallowTheirKeys) {
    const auto empty = [](Widget*) {};
    const WidgetPtr<> lists[] = {build(GuiDisplayIdFront, menu_alloc, empty),
                                 build(GuiDisplayIdFront, submenu_alloc, empty),
                                 build(GuiDisplayIdFront, var_item_list_alloc, empty)};
    for (const auto& list : lists) {
        // With nothing to focus or select the keys still count as consumed, so they do not fall
        // through to something behind the list.
        for (const InputKey key : {Up, Down, Ok, Start}) EXPECT_TRUE(consumes(list.get(), key));
    }
}

FIRMWARE_TEST(Lists, ADialogReportsTheFocusedOption) {
    for (const GuiDisplayId display : kDisplays) {
        Values chosen;
        const auto dialog = build(display, dialog_alloc, [&](Dialog* question) {
            dialog_set_text(question, "Sure?");
            dialog_set_options(question, "Yes", "No");
            dialog_select_option(question, 1);
            dialog_set_callback(question, record_in(chosen));
        });
        // Option 1 is the last, so Up stays there and Ok reports 1. The first Down goes to option
        // 0, the second stays, and Start reports 0.
        press({Up, Ok, Down, Down, Start});
        EXPECT_EQ(chosen, (Values{1, 0}));
    }
}

FIRMWARE_TEST(Lists, AnAnimatedMenuPlaysItsTransitionsAndReportsItsOption) {
    Values chosen;
    const auto menu = build(GuiDisplayIdFront, anim_menu_alloc, [&](AnimMenu* options) {
        anim_menu_set_source(options, "/ext/apps_assets/shared/animations/start_menu_31x16.anim",
                             2);
        anim_menu_set_callback(options, record_in(chosen));
    });
    settle();
    int switches = 0;
    // Counting starts after the menu has settled, so the switches of its first appearance are left
    // out.
    anim_player_set_frame_callback(menu.get(), [&](AnimFileFrameInfo frame) {
        switches += (frame.flags & AnimFileFrameFlagSwitchToRequested) != 0;
    });
    // Down at option 0 and the second Up at option 1 have nowhere to go. That leaves a single
    // move, which reports 0 before it and 1 after it.
    press({Down, Ok, Up, Up, Start});
    vesk_delay_ms(1000);
    EXPECT_EQ(chosen, (Values{0, 1}));
    EXPECT_EQ(switches, 2); // into the transition, and from there into the item
}

FIRMWARE_TEST(Lists, SettingsAreEditedInPlace) {
    for (const GuiDisplayId display : kDisplays) {
        Values level, enabled;
        const auto list = build(display, var_item_list_alloc, [&](VarItemList* rows) {
            var_item_list_add_spinbox(rows, "Level", "%", -5, 5, 5, record_in(level));
            widget_set_visible(var_item_list_add_switch(rows, "Hidden"), false);
            var_item_list_add_switch(rows, "Sound", record_in(enabled));
        });
        // The level moves in steps of 5 between -5 and 5. A press beyond the maximum changes
        // nothing and adds no report, so three presses of Up leave no more than the values 0 and
        // 5.
        press({Ok, Down, Up, Up, Up, Ok});
        EXPECT_EQ(level, (Values{0, 5}));
        // One Up goes from Level to Sound, passing over the hidden row between them. Back then
        // ends the editing, and a further Back is no longer consumed.
        press({Up, Start, Up, Up, Back});
        EXPECT_EQ(enabled, (Values{1, 1}));
        EXPECT_FALSE(consumes(list.get(), Back));
        EXPECT_EQ(texts(list.get()),
                  (Texts{"▶", "Level", "‹", "5 %", "›", "▶", "Sound", "‹", "On", "›"}));
    }
}

FIRMWARE_TEST(Lists, SettingsSnapToTheirStepsAndReadAsTheirKind) {
    const auto list = build(GuiDisplayIdBack, var_item_list_alloc, [](VarItemList*) {});
    const GuiLock lock;
    VarItem* time = var_item_list_add_timebox(list.get(), "Time", 0, 600, 15);
    var_item_set_flags(time, VarItemFlagMaxIsInf);
    VarItem* mode = var_item_list_add_selector(list.get(), "Mode", "mode", {"Low", "High"});
    // Steps are counted from the minimum, so this range shows whether the distance from it is
    // computed without overflow: from INT32_MIN to 0 it is 2147483648, one more than an int32_t
    // holds.
    VarItem* wide = var_item_list_add_spinbox(list.get(), "Any", nullptr, INT32_MIN, INT32_MAX, 5);

    // Values snap down to a step: 29 becomes 15, not 30. Out of range they are clamped, so 999
    // becomes 600, which the flag shows as infinity, and mode 7 becomes the last choice. For the
    // widest range the grid from INT32_MIN in steps of 5 meets -3 and then 2, so 0 becomes -3.
    const std::tuple<VarItem*, int32_t, const char*> cases[] = {
        {time, 29, "15 m"},     {time, 60, "1 h"},      {time, 75, "1:15"}, {time, 999, "∞"},
        {mode, -1, "Low mode"}, {mode, 7, "High mode"}, {wide, 0, "-3"},
    };
    for (const auto& [item, value, text] : cases) {
        var_item_set_value(item, value);
        // A row's texts are the cursor, the name, the left arrow and then the value, hence the 3.
        EXPECT_EQ(texts(item)[3], text);
    }
}

FIRMWARE_TEST(Lists, TheTrailOfLocationsReplacesTheTitle) {
    const auto bar = build(GuiDisplayIdBack, nav_bar_alloc, [](NavBar* header) {
        nav_bar_set_header_text(header, "Title");
        nav_bar_push_location(header, "Settings");
        nav_bar_push_location(header, "Wi-Fi");
    });
    // The title is missing from the texts because the trail hides it. The last location carries
    // the markup that colours it white.
    EXPECT_EQ(texts(bar.get()), Texts{">\u200ASettings\u200A>\u200A#FFFFFF Wi-Fi #"});
    const GuiLock lock;
    nav_bar_pop_location(bar.get());
    nav_bar_pop_location(bar.get());
    EXPECT_EQ(texts(bar.get()), Texts{"Title"});
}

} // namespace
