#include "applications/settings/sound_settings/slider_view.h"

#include "applications/services/input/input.h"
#include "applications/settings/settings_frame/view_parts.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;
using gfx::State;

namespace {

constexpr gfx::Rgb kDimGrey = gfx::rgb(0x444444);

void refresh_image(SliderView* view) {
    const auto match =
        std::find_if(view->level_images.begin(), view->level_images.end(),
                     [view](const auto& image) { return image.level <= view->value; });
    const std::string path = match == view->level_images.end() ? "" : match->path;
    if (path != view->active_image_path) {
        view->active_image_path = path;
        view->image->set_visible(!path.empty() && view->image->set_source(path.c_str()));
    }
}

void refresh(SliderView* view) {
    view->bar->set_value(view->value);
    refresh_image(view);
    view->value_label->set_text(vesk::format("%" PRIi32 "%s", view->value, view->suffix.c_str()));
    view->left_arrow_label->set_state(State::Disabled, view->value <= view->min_value);
    view->right_arrow_label->set_state(State::Disabled, view->value >= view->max_value);
}

bool slider_view_input_callback(Widget* widget, const InputEvent* event) {
    if (event->type != InputTypeShort || (event->key != InputKeyUp && event->key != InputKeyDown)) {
        return false;
    }
    auto* view = static_cast<SliderView*>(widget);
    slider_view_set_value(view, view->value + (event->key == InputKeyUp ? 1 : -1) * view->step);
    if (view->callback) view->callback(view->value);
    return true;
}

void slider_view_style_front(Widget* widget) {
    auto* view = static_cast<SliderView*>(widget);
    view->bar->set_size(full, full);
    view->image->align(gfx::Align::LeftMid).set(prop::pad_left, 1);
    view->text_container->align(gfx::Align::RightMid)
        .set_padding(0, 1, 0, 1)
        .set(prop::pad_column, 1)
        .set(prop::text_font, view->font_text.load(kFontRegular7));
    for (gfx::Label* arrow : {view->left_arrow_label, view->right_arrow_label}) {
        arrow->set(prop::text_opacity, 127, State::Disabled);
    }
}

void slider_view_style_back(Widget* widget) {
    auto* view = static_cast<SliderView*>(widget);
    view->set_flex_flow(gfx::FlexFlow::ColumnReverse)
        .set_flex_align(FlexAlign::Center, FlexAlign::Center, FlexAlign::Center)
        .set(prop::pad_row, 6);
    view->bar->set_size(full, 6)
        .set_margin(2, 4, 0, 0)
        .set_background(kDimGrey)
        .set(prop::radius, 4)
        .set(prop::radius, 4, gfx::Part::Indicator);
    recolor_image(view->image, gfx::white);
    view->text_container->set(prop::pad_column, 4)
        .set(prop::text_font, view->font_text.load(kFontRegular9));
    for (gfx::Label* arrow : {view->left_arrow_label, view->right_arrow_label}) {
        arrow->set(prop::text_color, kDimGrey, State::Disabled);
    }
}

constexpr WidgetClassData slider_view_class_data{
    .input_callback = slider_view_input_callback,
    .style_callbacks = {slider_view_style_front, slider_view_style_back}};
constexpr gfx::Class slider_view_lvgl_class =
    full_size_class("widget-slider-view", &slider_view_class_data);

} // namespace

SliderView::SliderView(gfx::Object* parent) : Widget{parent, slider_view_lvgl_class} {
    bar->set(prop::bg_opacity, gfx::opaque, gfx::Part::Indicator);
    text_container->set_flex_flow(gfx::FlexFlow::Row).set(prop::text_color, gfx::white);
    left_arrow_label->set_text("<");
    right_arrow_label->set_text(">");
    image->set_visible(false);
    refresh(this);
}

SliderView* slider_view_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<SliderView>(parent);
}

void slider_view_set_range(SliderView* view, int32_t min, int32_t max) {
    vesk_check(min <= max);
    view->min_value = min;
    view->max_value = max;
    view->bar->set_range(min, max);
    slider_view_set_value(view, view->value);
}

void slider_view_set_step(SliderView* view, int32_t step) {
    vesk_check(step > 0);
    view->step = step;
}

void slider_view_set_value(SliderView* view, int32_t value) {
    view->value = std::clamp(value, view->min_value, view->max_value);
    refresh(view);
}

void slider_view_set_suffix(SliderView* view, std::string_view suffix) {
    view->suffix = suffix;
    refresh(view);
}

void slider_view_add_level_image(SliderView* view, int32_t level, const char* path) {
    vesk_check(path);
    view->level_images.push_back({level, path});
    refresh(view);
}

void slider_view_set_bar_gradient(SliderView* view, gfx::Rgb from, gfx::Rgb to) {
    view->bar->set(prop::bg_color, from, gfx::Part::Indicator)
        .set(prop::bg_gradient_color, to, gfx::Part::Indicator)
        .set(prop::bg_gradient, gfx::GradientDirection::Horizontal, gfx::Part::Indicator);
}

void slider_view_set_callback(SliderView* view, SliderViewCallback callback) {
    view->callback = std::move(callback);
}
