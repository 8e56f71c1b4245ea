/*
 * Shows the current theme of a model in one of two children, a still image or an animation, with
 * an arrow at either edge. Short presses step through the model or hand the current theme to the
 * callback. Changes of theme go through theme_picker_set_current_item(), which keeps current_idx
 * and the picture in step.
 */
#include "applications/main/kelmo/widgets/theme_picker.h"

#include "applications/main/kelmo/widgets/helpers.h"
#include "applications/services/input/input.h"

namespace {

constexpr WidgetClassData theme_picker_class_data{.input_callback =
                                                      widget_hook<&ThemePicker::handle_input>};
constexpr gfx::Class theme_picker_lvgl_class =
    content_class("widget-theme-picker", &theme_picker_class_data);
constexpr gfx::Class theme_picker_arrow_lvgl_class = text_class("theme-picker-arrow");

/// An arrow at one edge, towards which the picture darkens.
void add_decoration(ThemePicker* picker, gfx::Align edge, Gradient shading, const char* arrow) {
    auto* decoration = gfx::create<gfx::Object>(picker);
    decoration->set_size(10, 16).align(edge);
    auto* shade = gfx::create<gfx::Object>(decoration);
    set_gradient(shade, shading, gfx::GradientDirection::Horizontal);
    // Multiplying by white leaves the picture as it is and by black blackens it, so the shade runs
    // out towards the middle.
    shade->set_size(full, full).set(gfx::prop::blend_mode, gfx::BlendMode::Multiply);
    // Created after the shade, so it is drawn on top and is not darkened.
    create_white_text(decoration, arrow, theme_picker_arrow_lvgl_class)->align(edge);
}

} // namespace

ThemePicker::ThemePicker(gfx::Object* parent) : Widget{parent, theme_picker_lvgl_class} {
    add_decoration(this, gfx::Align::LeftMid, {gfx::black, gfx::white}, "<");
    add_decoration(this, gfx::Align::RightMid, {gfx::white, gfx::black}, ">");
}

bool ThemePicker::handle_input(const InputEvent* event) {
    if (event->type != InputTypeShort) return false;
    // An empty model would make the remainders below divide by 0. The member starts with one
    // default theme, which covers the time before a model is set.
    const size_t count = model.size();
    switch (event->key) {
    case InputKeyUp: theme_picker_set_current_item(this, (current_idx + 1) % count); return true;
    case InputKeyDown:
        // Adding count first keeps the unsigned value from wrapping below 0: with 3 items, index 0
        // gives (0 + 3 - 1) % 3 = 2.
        theme_picker_set_current_item(this, (current_idx + count - 1) % count);
        return true;
    case InputKeyOk:
    case InputKeyBack:
    case InputKeyStart:
        // The theme is a reference into the model and lasts until the model is replaced.
        if (callback) callback(model[current_idx]);
        return true;
    default: return false;
    }
}

ThemePicker* theme_picker_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<ThemePicker>(parent);
}

void theme_picker_set_model(ThemePicker* picker, ThemePickerModel model) {
    picker->model = std::move(model);
    // The old index may lie beyond the end of the new model.
    theme_picker_set_current_item(picker, 0);
}

void theme_picker_set_current_item(ThemePicker* picker, size_t index) {
    vesk_check(index < picker->model.size());
    picker->current_idx = index;
    const KelmoTheme& theme = picker->model[index];
    const bool is_anim = theme.bg_type == KelmoThemeFileTypeAnim;
    widget_set_visible(picker->image, !is_anim);
    widget_set_visible(picker->anim_player, is_anim);
    anim_player_set_source(picker->anim_player, is_anim ? theme.bg_path.c_str() : nullptr);
    if (!is_anim) image_set_source(picker->image, theme.bg_path.c_str());
}

void theme_picker_set_callback(ThemePicker* picker, ThemePickerCallback callback) {
    picker->callback = std::move(callback);
}
