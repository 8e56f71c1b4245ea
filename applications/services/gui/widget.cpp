#include "applications/services/gui/widget.h"

#include "applications/services/gui/widget_scrollbar.h"
#include "lib/vesk/check.h"

namespace prop = gfx::prop;

namespace {

constexpr std::array<uint8_t, AlignMax> align_to_bitmask_lut{
    AlignBitmaskTop | AlignBitmaskLeft,        AlignBitmaskTop | AlignBitmaskLeft,
    AlignBitmaskTop | AlignBitmaskHorCenter,   AlignBitmaskTop | AlignBitmaskRight,
    AlignBitmaskBottom | AlignBitmaskLeft,     AlignBitmaskBottom | AlignBitmaskHorCenter,
    AlignBitmaskBottom | AlignBitmaskRight,    AlignBitmaskVerCenter | AlignBitmaskLeft,
    AlignBitmaskVerCenter | AlignBitmaskRight, AlignBitmaskVerCenter | AlignBitmaskHorCenter,
};

template <typename T>
T& checked(T* widget) {
    vesk_check(widget);
    return *widget;
}

} // namespace

const gfx::Class widget_lvgl_class{.name = "widget",
                                   .base = &gfx::object_class,
                                   .width = gfx::percent(100),
                                   .height = gfx::percent(100)};

Widget* widget_cast(gfx::Object* object) {
    return object->is_a(widget_lvgl_class) ? static_cast<Widget*>(object) : nullptr;
}

Widget* widget_alloc(Widget* parent) {
    return gfx::create<Widget>(&checked(parent));
}

void widget_free(Widget* widget) {
    gfx::destroy(&checked(widget));
}

bool widget_input(Widget* widget, const InputEvent* event) {
    if (!checked(widget).visible()) return false;
    const WidgetInputCallback own = widget_class_data(widget->kind()).input_callback;
    return (own && own(widget, event)) || widget_input_children(widget, event) ||
           widget_input_feed_default(*widget, *event);
}

bool widget_input_children(Widget* parent, const InputEvent* event) {
    bool consumed = false;
    // By index, because a handler may add or remove children.
    for (size_t i = 0; i < parent->children().size(); ++i) {
        if (Widget* child = widget_cast(parent->children()[i])) {
            consumed |= widget_input(child, event);
        }
    }
    return consumed;
}

void widget_style(Widget* widget, GuiDisplayId display_id) {
    vesk_check(widget && display_id < GuiDisplayIdMax);
    if (const auto style = widget_class_data(widget->kind()).style_callbacks[display_id]) {
        style(widget);
    }
}

void widget_set_visible(Widget* widget, bool visible) {
    checked(widget).set_visible(visible);
}

bool widget_is_visible(const Widget* widget) {
    return checked(widget).visible();
}

void widget_set_ignore_layout(Widget* widget, bool ignore) {
    checked(widget).set_flag(gfx::Flag::IgnoreLayout, ignore);
}

void widget_set_width(Widget* widget, int32_t width) {
    checked(widget).set(prop::width, width);
}

void widget_set_height(Widget* widget, int32_t height) {
    checked(widget).set(prop::height, height);
}

void widget_set_size(Widget* widget, int32_t width, int32_t height) {
    checked(widget).set_size(width, height);
}

void widget_set_max_size(Widget* widget, int32_t width, int32_t height) {
    checked(widget).set(prop::max_width, width).set(prop::max_height, height);
}

int32_t widget_get_max_width(const Widget* widget) {
    return checked(widget).get(prop::max_width).value;
}

int32_t widget_get_max_height(const Widget* widget) {
    return checked(widget).get(prop::max_height).value;
}

void widget_set_size_content(Widget* widget) {
    checked(widget).set_size(gfx::content, gfx::content);
}

void widget_set_width_content(Widget* widget) {
    checked(widget).set(prop::width, gfx::content);
}

void widget_set_height_content(Widget* widget) {
    checked(widget).set(prop::height, gfx::content);
}

void widget_set_pos_x(Widget* widget, int32_t x) {
    checked(widget).set(prop::x, x);
}

void widget_set_pos_y(Widget* widget, int32_t y) {
    checked(widget).set(prop::y, y);
}

void widget_set_pos(Widget* widget, int32_t x, int32_t y) {
    checked(widget).set_pos(x, y);
}

void widget_move_to_foreground(Widget* widget) {
    checked(widget).move_to_foreground();
}

void widget_move_to_background(Widget* widget) {
    checked(widget).move_to_background();
}

void widget_set_background_color(Widget* widget, Color color) {
    checked(widget).set_background(to_rgb(color), color.a);
}

void widget_set_opacity(Widget* widget, uint8_t opacity) {
    checked(widget).set(prop::opacity, opacity);
}

void widget_set_padding(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    checked(widget).set_padding(left, right, top, bottom);
}

void widget_set_margin(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    checked(widget).set_margin(left, right, top, bottom);
}

int32_t widget_get_width(Widget* widget) {
    checked(widget).update_layout();
    return widget->width();
}

int32_t widget_get_height(Widget* widget) {
    checked(widget).update_layout();
    return widget->height();
}

void widget_set_align(Widget* widget, Align align) {
    vesk_check(align < AlignMax);
    checked(widget).set(prop::align, static_cast<gfx::Align>(align));
}

AlignBitmask widget_align_to_bitmask(Align align) {
    vesk_check(align < AlignMax);
    return static_cast<AlignBitmask>(align_to_bitmask_lut[align]);
}

void widget_set_blend_mode(Widget* widget, WidgetBlendMode mode) {
    vesk_check(mode < WidgetBlendModesCount);
    checked(widget).set(prop::blend_mode, static_cast<gfx::BlendMode>(mode));
}

void lv_label_ext_set_anim_speed(gfx::Label* label, uint32_t px_per_min) {
    vesk_check(label, "LVGL Assert");
    vesk_check(px_per_min != 0);
    const auto distance = static_cast<uint64_t>(label->text_width() + label->scroll_gap());
    gfx::ScrollTiming timing = label->scroll_timing();
    // Never 0, which would stand for the default speed.
    timing.duration =
        static_cast<uint32_t>(std::clamp<uint64_t>(distance * 60'000 / px_per_min, 1, INT32_MAX));
    label->set_scroll_timing(timing);
}

void lv_label_ext_set_max_lines(gfx::Label* label, uint32_t lines) {
    vesk_check(label, "LVGL Assert");
    vesk_check(lines != 0);
    const int64_t count = lines;
    label->set(prop::max_height, count * label->font().line_height() +
                                     (count - 1) * label->get(prop::text_line_space));
}
