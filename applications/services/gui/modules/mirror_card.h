/// A white card for the back display that shows the owner what the front is showing, between a
/// header and a footer. Needs the GUI lock.
#pragma once

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/modules/display_mirror.h"

struct MirrorCard : Widget {
    explicit MirrorCard(gfx::Object* parent);

    gfx::Object* const header = gfx::create<gfx::Object>(this);
    gfx::Image* const header_left_image = gfx::create<gfx::Image>(header);
    gfx::Label* const header_label = gfx::create<gfx::Label>(header);
    gfx::Image* const header_right_image = gfx::create<gfx::Image>(header);
    DisplayMirror* const display_mirror = display_mirror_alloc(this);
    gfx::Object* const footer = gfx::create<gfx::Object>(this);
    gfx::Label* const footer_primary_label = gfx::create<gfx::Label>(footer);
    gfx::Label* const footer_secondary_label = gfx::create<gfx::Label>(footer);
    LoadedFont font_kelmo_regular_5{SHARED_FONT("kelmo_regular_5")};
    LoadedFont font_kelmo_regular_7{SHARED_FONT("kelmo_regular_7")};
};

MirrorCard* mirror_card_alloc(Widget* parent);
inline void mirror_card_free(MirrorCard* card) {
    widget_free(card);
}
inline Widget* mirror_card_get_base(MirrorCard* card) {
    return card;
}

/// A part that is not shown keeps its place.
void mirror_card_set_show_header(MirrorCard* card, bool show);
void mirror_card_set_show_footer(MirrorCard* card, bool show);

void mirror_card_set_header_text(MirrorCard* card, std::string_view text);
void mirror_card_set_footer_primary_text(MirrorCard* card, std::string_view text);
void mirror_card_set_footer_secondary_text(MirrorCard* card, std::string_view text);
