/// An animated icon and a title on the front display, which ride a wave of light when it is run.
/// Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/anim_player.h"

struct AnimTitleCard : Widget {
    explicit AnimTitleCard(gfx::Object* parent);

    AnimPlayer* const icon_anim = anim_player_alloc(this);
    gfx::Label* const title_label;
    AnimPlayer* const background_anim = anim_player_alloc(this);
};

AnimTitleCard* anim_title_card_alloc(Widget* parent);
inline void anim_title_card_free(AnimTitleCard* card) {
    widget_free(card);
}

/// An ".anim" file, of which nothing shows until a section is run.
void anim_title_card_set_icon(AnimTitleCard* card, const char* path);
void anim_title_card_set_title(AnimTitleCard* card, const char* text);

/// Both play once.
void anim_title_card_run_background_anim(AnimTitleCard* card);
void anim_title_card_run_icon_anim(AnimTitleCard* card, const char* section);
