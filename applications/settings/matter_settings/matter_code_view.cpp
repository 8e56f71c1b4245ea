#include "applications/settings/matter_settings/matter_code_view.h"

#include "applications/settings/settings_frame/view_parts.h"

namespace prop = gfx::prop;

namespace {

constexpr gfx::Class matter_code_view_lvgl_class = full_size_class("widget-matter-code-view");
constexpr gfx::Rgb kCodeGrey = gfx::rgb(0x666666);

} // namespace

MatterCodeView::MatterCodeView(gfx::Object* parent) : Widget{parent, matter_code_view_lvgl_class} {
    set_background(gfx::white).set_padding(3, 3, 7, 5).set(prop::radius, 4);
    qr_code->set_side(66);
    qr_code->align(gfx::Align::TopRight);

    gfx::Object* logo = add_row(this, 8);
    add_image(logo, "/ext/apps_assets/matter_settings/images/matter_back_21x21.image");
    add_image(logo, "/ext/apps_assets/matter_settings/images/matter_text_back_42x8.image")
        ->set(prop::pad_top, 1);

    gfx::Object* texts = add_column(this, 3);
    texts->align(gfx::Align::BottomLeft);
    add_label(texts, "Ready to pair", kFontRegular7, gfx::black)->set(prop::margin_bottom, 3);
    add_label(texts, "Manual code:", kFontRegular7, kCodeGrey);
    manual_code_label = add_label(texts, "", kFontRegular7, kCodeGrey);
}

MatterCodeView* matter_code_view_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<MatterCodeView>(parent);
}

void matter_code_view_set_codes(MatterCodeView* view, std::string_view qr_payload,
                                std::string_view manual_code) {
    view->qr_code->set_data(qr_payload);
    label_set_text(view->manual_code_label, manual_code);
}
