/*
 * Gives the lists their common behaviour: a column of rows in one focus group, scrolling that
 * jumps instead of gliding, and a scrollbar thumb that follows the focus when rows snap to the
 * centre. Two helpers serve the rows themselves, one for reacting to focus and one for moving long
 * texts.
 */
#include "applications/services/gui/modules/menu_base.h"

#include "applications/services/gui/modules/classes.h"

using gfx::Coord;

namespace {

constexpr uint32_t kMarqueeStartDelayMs = 1000;
constexpr uint32_t kMarqueeRepeatDelayMs = 2500;
constexpr uint32_t kMarqueePixelsPerMinute = 1000;

/// A list that keeps its focused row in the centre shows which row that is, not how far it has
/// scrolled.
bool menu_base_draw_scrollbar_thumb(Widget* widget, const gfx::Painter& painter,
                                    const gfx::Area& track) {
    const auto* menu = static_cast<MenuBase*>(widget);
    const auto rows = static_cast<Coord>(menu->children().size());
    // Returning here without rows also keeps the divisions below from dividing by zero.
    if (!menu->has_flag(gfx::Flag::SnapCenter) || rows == 0) return false;
    const Coord length =
        std::max(track.height() / rows, menu->get(gfx::prop::length, gfx::Part::Scrollbar));
    const auto focused = static_cast<Coord>(menu->group.focused_index());
    const Coord steps = rows - 1;
    // Half a step is added to round to the nearest pixel. With a track of 64, 5 rows and a length
    // of 12, row 2 gives (2 * 52 + 2) / 4 = 26, and row 4 gives 52, where the thumb ends exactly
    // at the bottom. A single row stays at the top.
    const Coord top = steps == 0 ? 0 : (focused * (track.height() - length) + steps / 2) / steps;
    painter.draw_rect(gfx::Area::at(track.x1, track.y1 + top, track.width(), length),
                      menu->rect_look(gfx::Part::Scrollbar));
    return true;
}

constexpr WidgetClassData menu_base_class_data{.draw_scrollbar_thumb =
                                                   menu_base_draw_scrollbar_thumb};

} // namespace

// The extern declaration in the header makes this constant visible to the other lists; constexpr
// alone would keep it local.
constexpr gfx::Class menu_base_lvgl_class =
    full_size_class("widget-menu-base", &menu_base_class_data);

MenuBase::MenuBase(gfx::Object* parent, const gfx::Class& kind) : Widget{parent, kind} {
    set_flex_flow(gfx::FlexFlow::Column);
}

void MenuBase::add_row(gfx::Object* row) {
    row->set_flex_flow(gfx::FlexFlow::Row);
    row->set_flag(gfx::Flag::Scrollable, false);
    row->set_flag(gfx::Flag::ScrollOnFocus);
    // Joining comes last, since the first row is focused at once and should be set up by then.
    group.add(row);
}

void MenuBase::on_event(gfx::Event& event) {
    // A scroll without animation brings a null pointer, hence the test.
    if (event.code == gfx::EventCode::ScrollBegin && event.animation) event.animation->duration = 0;
    Widget::on_event(event);
}

void on_focus_change(gfx::Object* object, const std::function<void(bool focused)>& handler) {
    // Both lambdas keep their own copy of the handler, so the caller may pass a temporary.
    object->on(gfx::EventCode::Focused, [handler](gfx::Event&) { handler(true); });
    object->on(gfx::EventCode::Defocused, [handler](gfx::Event&) { handler(false); });
}

void start_marquee(gfx::Label* label) {
    // The duration is carried over unchanged, because the speed set next works it out for the
    // present text. Call this after the text and font are set.
    label->set_scroll_timing(
        {kMarqueeStartDelayMs, kMarqueeRepeatDelayMs, label->scroll_timing().duration});
    lv_label_ext_set_anim_speed(label, kMarqueePixelsPerMinute);
    label->set_long_mode(gfx::LongMode::ScrollCircular);
}
