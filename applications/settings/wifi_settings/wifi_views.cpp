/*
 * Builds the front and back display views of the Wi-Fi settings and fills in what changes on them.
 * Each alloc function puts a finished view under the parent it is given; the two setters then
 * write the connection state, network name and address into labels that the view keeps pointers
 * to. Nothing here reads the network itself, so a view shows its initial content until a setter is
 * called. The help view has no setter, as its text and QR code are fixed.
 */
#include "applications/settings/wifi_settings/wifi_views.h"

#include "applications/services/gui/modules/qr_code.h"
#include "lib/product/product.h"

namespace prop = gfx::prop;

namespace {

constexpr char kAddressCaption[] = "IP address ";
constexpr char kNoAddress[] = "none";

constexpr gfx::Class state_front_class = full_size_class("widget-wifi-state-view-front");
constexpr gfx::Class state_back_class{
    .name = "widget-wifi-state-view-back", .base = &widget_lvgl_class, .width = gfx::percent(95)};
constexpr gfx::Class info_front_class = full_size_class("widget-wifi-info-view-front");
constexpr gfx::Class info_back_class = row_class("widget-wifi-info-view-back");
constexpr gfx::Class info_arrow_class = text_class("wifi-info-arrow");
constexpr gfx::Class not_connected_class = full_size_class("widget-wifi-not-connected-view");

/// Looks like the focused row of a list.
void add_back_button(gfx::Object* parent) {
    // Only draws the row: no handler is attached, so whoever shows the view has to deal with the
    // key itself.
    gfx::Object* button = add_row(parent, 4);
    button->set_size(full, 15)
        .set_padding(3, 3, 0, 0)
        .set_background(gfx::white)
        .set(prop::radius, 4);
    create_text(button, "▶", info_arrow_class)
        ->set(prop::width, gfx::content)
        .set(prop::margin_right, 0)
        .set(prop::pad_left, 3)
        .set(prop::text_color, gfx::black);
    add_label(button, "Back", kFontRegular9, gfx::black);
}

} // namespace

WifiStateView* wifi_state_view_front_alloc(Widget* parent) {
    // The OK icon is just a first picture. `wifi_state_view_set_state` replaces it and fills both
    // labels, so call that before the card is to be believed.
    return gfx::create<StateCard>(parent, state_front_class, GuiDisplayIdFront,
                                  kWifiOkIcon.front.path);
}

WifiStateView* wifi_state_view_back_alloc(Widget* parent) {
    auto* view =
        gfx::create<StateCard>(parent, state_back_class, GuiDisplayIdBack, kWifiOkIcon.back.path);
    view->set_padding(3, 2, 1, 1);
    view->image->set(prop::pad_top, 1);
    return view;
}

void wifi_state_view_set_state(WifiStateView* view, bool is_connected, std::string_view ssid) {
    const StatusIcon& icon = is_connected ? kWifiOkIcon : kWifiErrorIcon;
    // One setter serves both displays: `is_back` picks the picture of the matching size from the
    // icon pair.
    view->image->set_source(view->is_back ? icon.back.path : icon.front.path);
    label_set_text(view->title, is_connected ? "Connected" : "Offline");
    // Only the front title is coloured by state, 0x00B8D9 when connected and 0xED0018 when not.
    // The back title keeps the colour it was created with.
    if (!view->is_back) {
        label_set_text_color(view->title, color_hex_to_rgb(is_connected ? 0x00B8D9 : 0xED0018));
    }
    // The name is written in both states, so an offline card shows whatever the caller passes
    // here.
    label_set_text(view->detail, ssid);
}

WifiInfoView* wifi_info_view_front_alloc(Widget* parent) {
    auto* view = gfx::create<WifiInfoView>(parent, info_front_class);
    make_row(view, 0);
    gfx::Object* column = add_column(view, 0);
    // The column takes all the width that is left, which pushes the arrow to the right edge.
    column->set(prop::flex_grow, 1);
    add_label(column, kAddressCaption, kFontRegular5);
    view->address_label = add_label(column, kNoAddress, kFontRegular5);
    // Pulls the address up towards its caption, to fit both lines on the small display.
    view->address_label->set(prop::margin_top, -2);
    add_image(view, "/ext/apps_assets/wifi_settings/images/back_arrow_5x5.image")
        ->set_padding(2, 2, 2, 2);
    return view;
}

WifiInfoView* wifi_info_view_back_alloc(Widget* parent) {
    auto* view = gfx::create<WifiInfoView>(parent, info_back_class);
    // The class is that of a row. The flow is turned to a column here, so that the address line
    // stands above the back button.
    view->set_flex_flow(gfx::FlexFlow::Column).set_padding(2, 2, 0, 0).set(prop::pad_row, 4);
    gfx::Object* row = add_row(view, 0);
    add_label(row, kAddressCaption, kFontRegular7);
    view->address_label = add_label(row, kNoAddress, kFontRegular7, kCaptionGrey);
    add_back_button(view);
    return view;
}

void wifi_info_view_set_address(WifiInfoView* view, bool is_connected, std::string_view address) {
    // `address` is ignored while offline, so a stale one cannot stay on the display.
    label_set_text(view->address_label, is_connected ? address : kNoAddress);
}

Widget* wifi_not_connected_view_alloc(Widget* parent) {
    auto* view = gfx::create<Widget>(parent, not_connected_class);
    make_row(view, 0);
    // The free width goes between the text column and the QR code, which puts them at opposite
    // edges.
    view->set_background(gfx::black)
        .set_padding(2, 4, 4, 4)
        .set(prop::flex_main_place, gfx::FlexAlign::SpaceBetween);

    gfx::Object* column = add_column(view, 4);
    column->set_size(gfx::percent(50), full);
    gfx::Image* icon = add_image(column, "/ext/apps_assets/settings/images/wifi_back_12x12.image");
    icon->set_padding(2, 2, 2, 2);
    recolor_image(icon, gfx::white);
    // The lines are broken by hand to suit half the display's width; a changed text needs new
    // breaks.
    Label* text = add_label(column, "Connect to\nWi-Fi via PC\nor KELMO App", kFontRegular9);
    label_set_line_spacing(text, -1);
    text->set(prop::width, full);

    QRCode* qr_code = qr_code_alloc(view);
    qr_code->set_padding(3, 3, 3, 3).set(prop::radius, 3);
    // The size is set before the data, so that the code is drawn once, at its final size.
    qr_code_set_size(qr_code, 66);
    qr_code_set_data(qr_code, product::wifi_help_url);
    return view;
}
