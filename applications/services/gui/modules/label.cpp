/*
 * Puts a gfx::Label inside a widget, so that size and style sit on the outer widget while text,
 * long mode and scroll timing go to the inner label. The two are kept in step by on_event, which
 * resizes the inner label when the outer one changes. The setters stop at a fatal check on a null
 * label.
 */
#include "applications/services/gui/modules/label.h"

#include "lib/vesk/vesk.h"

#include <cstdarg>

namespace prop = gfx::prop;

const gfx::Class label_lvgl_class{
    .name = "widget-label", .base = &widget_lvgl_class, .theme_inheritable = true};

namespace {

/// The text fills a widget that has a size of its own, and otherwise gives it one.
gfx::Length text_length(gfx::Length widget_length, bool is_set_by_layout) {
    // A widget left at content size gets a content-sized text and so shrinks to it. With a width
    // of 50, or one given by the layout, the text takes 100 percent and wraps or scrolls inside
    // it.
    return widget_length == gfx::content && !is_set_by_layout ? gfx::content : gfx::percent(100);
}

void set_scroll_delay(Label* label, uint32_t gfx::ScrollTiming::*delay, uint32_t ms) {
    vesk_check(label);
    // The timing is read whole and written back, so setting one delay leaves the other and the
    // duration as they were.
    gfx::ScrollTiming timing = label->label->scroll_timing();
    timing.*delay = ms;
    label->label->set_scroll_timing(timing);
}

} // namespace

Label::Label(gfx::Object* parent, const gfx::Class& kind) : Widget{parent, kind} {
    set_flag(gfx::Flag::Scrollable, false);
}

void Label::on_event(gfx::Event& event) {
    if (event.code == gfx::EventCode::SizeChanged || event.code == gfx::EventCode::StyleChanged) {
        // Width and height are decided separately, so a label of fixed width can still grow in
        // height with its wrapped text.
        label->set_size(text_length(get(prop::width), is_width_set_by_layout()),
                        text_length(get(prop::height), is_height_set_by_layout()));
    }
    Widget::on_event(event);
}

Label* label_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<Label>(parent);
}

void label_set_text(Label* label, std::string_view text) {
    vesk_check(label);
    label->label->set_text(text);
}

void label_set_text_fmt(Label* label, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The formatted text need only last for this call, as the label copies it.
    label_set_text(label, vesk::vformat(format, arguments));
    va_end(arguments);
}

void label_set_text_color(Label* label, Color color) {
    vesk_check(label);
    label->set(prop::text_color, to_rgb(color)).set(prop::text_opacity, color.a);
}

void label_set_inline_text_color_formatting(Label* label, bool enable) {
    vesk_check(label);
    label->label->set_recolor(enable);
}

void label_set_line_spacing(Label* label, int32_t pixels) {
    vesk_check(label);
    label->set(prop::text_line_space, pixels);
}

void label_set_font(Label* label, const char* path) {
    vesk_check(label && path);
    label->set(prop::text_font, label->loaded_font.load(path));
}

void label_set_long_content_mode(Label* label, LabelLongContentMode mode) {
    // The mode is cast by number, so both enums must keep the same order, and Clip must stay the
    // last one here.
    vesk_check(label && mode <= LabelLongContentModeClip);
    label->label->set_long_mode(static_cast<gfx::LongMode>(mode));
}

void label_set_long_content_anim_start_delay(Label* label, uint32_t ms) {
    set_scroll_delay(label, &gfx::ScrollTiming::start_delay, ms);
}

void label_set_long_content_anim_repeat_delay(Label* label, uint32_t ms) {
    set_scroll_delay(label, &gfx::ScrollTiming::repeat_delay, ms);
}

void label_set_long_content_anim_speed(Label* label, uint32_t pixels_per_minute) {
    vesk_check(label);
    lv_label_ext_set_anim_speed(label->label, pixels_per_minute);
}
