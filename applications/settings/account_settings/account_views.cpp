#include "applications/settings/account_settings/account_views.h"

#include "lib/product/product.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;

namespace {

constexpr gfx::Class info_front_class = full_size_class("widget-account-info-view-front");
constexpr gfx::Class info_back_class{.name = "widget-account-info-view-back",
                                     .base = &widget_lvgl_class,
                                     .width = gfx::percent(95),
                                     .height = gfx::percent(50)};
constexpr gfx::Class pin_front_class = full_size_class("widget-link-pin-view-front");
constexpr gfx::Class pin_back_class = full_size_class("widget-link-pin-view-back");

/// What follows the padlock on both displays.
void add_code_parts(LinkPinView* view, gfx::Object* row, const char* timer_font) {
    view->loading_spinner = gfx::create<AnimPlayer>(row);
    anim_player_set_source(view->loading_spinner, kSpinnerIcon.front.path);
    view->code_label = add_label(row, "", SHARED_FONT("kelmo_bold_10"));
    view->code_timer = gfx::create<Countdown>(row);
    countdown_set_text_color(view->code_timer, color_hex_to_rgb(0xA0A0A0));
    countdown_set_text_font(view->code_timer, timer_font);
    link_pin_view_set_state(view, nullptr, 0);
}

} // namespace

AccountInfoView* account_info_view_front_alloc(Widget* parent) {
    auto* view = gfx::create<StateCard>(parent, info_front_class, GuiDisplayIdFront,
                                        kAccountLinkedIcon.front.path);
    label_set_text_color(view->title, color_hex_to_rgb(0x22C55E));
    return view;
}

AccountInfoView* account_info_view_back_alloc(Widget* parent) {
    auto* view = gfx::create<StateCard>(parent, info_back_class, GuiDisplayIdBack,
                                        kAccountLinkedIcon.back.path);
    view->set_padding(5, 5, 0, 0).set(prop::pad_column, 6);
    label_set_font(view->detail, kFontRegular9);
    return view;
}

void account_info_view_set_state(AccountInfoView* view, std::string_view email) {
    label_set_text(view->detail, email);
}

LinkPinView* link_pin_view_front_alloc(Widget* parent) {
    auto* view = gfx::create<LinkPinView>(parent, pin_front_class);
    make_row(view, 2);
    add_image(view, "/ext/apps_assets/account_settings/images/lock_front_12x12.image");
    add_code_parts(view, view, SHARED_FONT("kelmo_superscript_7"));
    widget_set_ignore_layout(view->code_timer, true);
    view->code_timer->align(gfx::Align::BottomRight, 0, 1);
    return view;
}

LinkPinView* link_pin_view_back_alloc(Widget* parent) {
    auto* view = gfx::create<LinkPinView>(parent, pin_back_class);
    view->set_flex_flow(gfx::FlexFlow::Column)
        .set_flex_align(FlexAlign::Center, FlexAlign::Center, FlexAlign::Center)
        .set(prop::pad_row, 5);

    gfx::Object* row = add_row(view, 4);
    row->set(prop::flex_cross_place, FlexAlign::End);
    add_image(row, "/ext/apps_assets/account_settings/images/lock_back_11x11.image")
        ->set(prop::pad_bottom, 4);
    add_code_parts(view, row, kFontRegular7);
    view->loading_spinner->set(prop::pad_bottom, 2);

    add_label(view, vesk::format("Enter this code on\n%s", product::account_page), kFontRegular7,
              kCaptionGrey)
        ->set(prop::text_align, gfx::TextAlign::Center);
    return view;
}

void link_pin_view_set_state(LinkPinView* view, const char* code, int64_t valid_until) {
    view->loading_spinner->set_visible(!code);
    view->code_label->set_visible(code);
    view->code_timer->set_visible(code);
    label_set_text(view->code_label, code ? code : "");
    if (code) {
        countdown_begin(view->code_timer, valid_until, CountdownDirectionTimeLeft,
                        CountdownShowHourWhenNonZero);
    } else {
        countdown_stop(view->code_timer);
    }
}

void link_pin_view_set_callback(LinkPinView* view, CountdownCallback callback) {
    countdown_set_callback(view->code_timer, std::move(callback));
}
