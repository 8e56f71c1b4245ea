#include "applications/services/gui/modules/status_view.h"

#include "applications/services/gui/modules/classes.h"
#include "lib/vesk/vesk.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;

namespace {

void status_view_style_front(Widget* widget) {
    auto* view = static_cast<StatusView*>(widget);
    view->internal_container->set_flex_flow(gfx::FlexFlow::Row)
        .set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Center)
        .set(prop::pad_column, 2);
    view->label_container->set_flex_align(FlexAlign::Center, FlexAlign::Center, FlexAlign::Center)
        .set(prop::pad_row, -2)
        .set(prop::flex_grow, 1)
        .set(prop::height, full);

    const gfx::Font* font = view->primary_font.load(SHARED_FONT("kelmo_regular_5"));
    for (gfx::Label* label : {view->primary_label, view->auxiliary_label}) {
        label->set(prop::text_font, font).set(prop::text_line_space, -2);
    }
}

void status_view_style_back(Widget* widget) {
    auto* view = static_cast<StatusView*>(widget);
    view->internal_container->set_flex_flow(gfx::FlexFlow::Column)
        .set_flex_align(FlexAlign::End, FlexAlign::Center, FlexAlign::Center)
        .set_padding(2, 2, 0, 0)
        .set(prop::pad_row, 6);
    view->icon_static_box->set_padding(2, 3, 2, 3).align(gfx::Align::BottomMid);
    view->label_container->set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Center)
        .set(prop::pad_row, 2)
        .set(prop::height, gfx::percent(50));

    view->primary_label
        ->set(prop::text_font, view->primary_font.load(SHARED_FONT("kelmo_regular_9")))
        .set(prop::text_align, gfx::TextAlign::Center);
    view->auxiliary_label
        ->set(prop::text_font, view->auxiliary_font.load(SHARED_FONT("kelmo_regular_7")))
        .set(prop::text_align, gfx::TextAlign::Center);
}

constexpr WidgetClassData status_view_class_data{
    .style_callbacks = {status_view_style_front, status_view_style_back}};
constexpr gfx::Class status_view_lvgl_class =
    full_size_class("widget-status-view", &status_view_class_data);

} // namespace

StatusView::StatusView(gfx::Object* parent) : Widget{parent, status_view_lvgl_class} {
    label_container->set_flex_flow(gfx::FlexFlow::Column).set(prop::width, full);
    primary_label->set(prop::text_color, gfx::white)
        .set(prop::width, full)
        .set(prop::max_height, full);
    auxiliary_label->set(prop::text_color, gfx::rgb(0x888888));

    status_view_set_icon(this, nullptr, false);
    status_view_set_primary_text(this, nullptr);
    status_view_set_auxiliary_text(this, nullptr);
}

StatusView* status_view_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<StatusView>(parent);
}

void status_view_set_icon(StatusView* view, ImageSource source, bool is_animated) {
    vesk_check(view);
    const ImageSource still = is_animated ? nullptr : source;
    still.show_in(*view->icon_static);
    view->icon_static_box->set_visible(static_cast<bool>(still));

    const char* animation = is_animated ? source.path : nullptr;
    anim_player_set_source(view->icon_animated, animation);
    view->icon_animated->set_visible(animation != nullptr);
}

void status_view_set_primary_text(StatusView* view, const char* text) {
    vesk_check(view);
    set_optional_text(view->primary_label, text);
}

void status_view_set_auxiliary_text(StatusView* view, const char* text) {
    vesk_check(view);
    set_optional_text(view->auxiliary_label, text);
}
