/// An icon beside a large title, in the middle of the back display. Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

struct TitleCard : Widget {
    explicit TitleCard(gfx::Object* parent);

    gfx::Object* const container;
    gfx::Image* const icon_image = gfx::create<gfx::Image>(container);
    gfx::Label* const title_label;
};

TitleCard* title_card_alloc(Widget* parent);
inline void title_card_free(TitleCard* card) {
    widget_free(card);
}

void title_card_set_icon(TitleCard* card, const char* path);
void title_card_set_title(TitleCard* card, const char* text);
