/*
 * Lays out a white card as a column of header, mirrored display and footer, in the order in which
 * the members are created. The constructor does the styling once, and the functions after it
 * change texts or fade the header and footer in and out. Fading works through opacity, so the
 * column does not move.
 */
#include "applications/services/gui/modules/mirror_card.h"

#include "applications/services/gui/modules/classes.h"
#include "lib/vesk/vesk.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;

namespace {

constexpr gfx::Class mirror_card_lvgl_class = full_size_class("widget-mirror-card");

void style_header(MirrorCard* card) {
    card->header->set_flex_flow(gfx::FlexFlow::Row)
        .set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Start)
        .set_padding(0, 0, 3, 1)
        .set(prop::pad_column, 4)
        .set(prop::text_color, gfx::black);
    card->header_left_image->set_source(
        "/ext/apps_assets/shared/images/active_indicator_left_28x7.image");
    // The font belongs to the card and is already constructed, as the constructor's body runs
    // after the members are initialised.
    card->header_label->set(prop::text_font, card->font_kelmo_regular_5.get())
        .set(prop::pad_left, 1);
    card->header_right_image->set_source(
        "/ext/apps_assets/shared/images/active_indicator_right_28x7.image");
}

void style_footer(MirrorCard* card) {
    // The labels have fonts of different size and are aligned at their lower edges. The shift of
    // -2 moves the finished footer up without changing the place of anything else in the column.
    card->footer->set_flex_flow(gfx::FlexFlow::Row)
        .set_flex_align(FlexAlign::Start, FlexAlign::End, FlexAlign::End)
        .set(prop::pad_column, 2)
        .set(prop::translate_y, -2)
        .set(prop::text_color, gfx::black);
    card->footer_primary_label->set(prop::text_font, card->font_kelmo_regular_7.get());
    card->footer_secondary_label->set(prop::text_font, card->font_kelmo_regular_5.get());
}

} // namespace

MirrorCard::MirrorCard(gfx::Object* parent) : Widget{parent, mirror_card_lvgl_class} {
    set_flex_flow(gfx::FlexFlow::Column)
        .set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Center)
        .set_background(gfx::white)
        .set(prop::pad_row, 8)
        .set(prop::radius, 4);
    style_header(this);
    // The mirror takes the size of its picture, and the padding of 1 on a black ground leaves a
    // thin frame around it. The corners are clipped because the radius alone would round the
    // background but not the picture.
    display_mirror->set_size(gfx::content, gfx::content)
        .set_padding(1, 1, 1, 1)
        .set_background(gfx::black)
        .set(prop::radius, 3)
        .set(prop::clip_corner, true);
    style_footer(this);
}

MirrorCard* mirror_card_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<MirrorCard>(parent);
}

void mirror_card_set_show_header(MirrorCard* card, bool show) {
    vesk_check(card);
    // Hiding the parts would take them out of the column and let the mirror move, so they become
    // transparent instead. Text opacity is inherited by the label, but image opacity is not, so
    // both images are set one by one.
    const gfx::Opacity opacity = show ? gfx::opaque : gfx::transparent;
    card->header->set(prop::text_opacity, opacity);
    card->header_left_image->set(prop::image_opacity, opacity);
    card->header_right_image->set(prop::image_opacity, opacity);
}

void mirror_card_set_show_footer(MirrorCard* card, bool show) {
    vesk_check(card);
    // The footer holds nothing but labels, so the inherited text opacity covers it completely.
    card->footer->set(prop::text_opacity, show ? gfx::opaque : gfx::transparent);
}

void mirror_card_set_header_text(MirrorCard* card, std::string_view text) {
    vesk_check(card);
    card->header_label->set_text(text);
}

void mirror_card_set_footer_primary_text(MirrorCard* card, std::string_view text) {
    vesk_check(card);
    card->footer_primary_label->set_text(text);
}

void mirror_card_set_footer_secondary_text(MirrorCard* card, std::string_view text) {
    vesk_check(card);
    card->footer_secondary_label->set_text(text);
}
