#include "applications/services/gui/modules/anim_title_card.h"

#include "applications/services/gui/modules/classes.h"
#include "applications/services/gui/modules/invitation_wave.h"
#include "lib/vesk/vesk.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;

namespace {

constexpr char TAG[] = "AnimTitleCard";

constexpr gfx::Class anim_title_card_lvgl_class = full_size_class("widget-anim-title-card");
constexpr gfx::Class anim_title_card_label_lvgl_class = text_class("anim-title-card-label");

void anim_title_card_frame(AnimTitleCard* card, AnimFileFrameInfo frame) {
    if (frame.flags & AnimFileFrameFlagError) return;
    const gfx::Coord offset = invitation_wave_offset(frame.index);
    card->title_label->set(prop::translate_y, offset);
    card->icon_anim->set(prop::translate_y, offset);
    if (frame.flags & AnimFileFrameFlagFinished) card->background_anim->set_visible(false);
}

} // namespace

AnimTitleCard::AnimTitleCard(gfx::Object* parent)
    : Widget{parent, anim_title_card_lvgl_class}, title_label{gfx::create<gfx::Label>(
                                                      this, anim_title_card_label_lvgl_class)} {
    set_flex_flow(gfx::FlexFlow::Row);
    set_flex_align(FlexAlign::Center, FlexAlign::Center, FlexAlign::Center);
    title_label->set(prop::text_color, gfx::white);

    widget_set_ignore_layout(background_anim, true);
    widget_set_visible(background_anim, false);
    widget_set_blend_mode(background_anim, WidgetBlendModeAdditive);
    anim_player_set_frame_callback(
        background_anim, [this](AnimFileFrameInfo frame) { anim_title_card_frame(this, frame); });
    anim_player_set_source(background_anim, kInvitationWavePath);
    anim_player_pause(background_anim);
}

AnimTitleCard* anim_title_card_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<AnimTitleCard>(parent);
}

void anim_title_card_set_icon(AnimTitleCard* card, const char* path) {
    vesk_check(card && path);
    anim_player_set_source(card->icon_anim, path);
    anim_player_pause(card->icon_anim);
}

void anim_title_card_set_title(AnimTitleCard* card, const char* text) {
    vesk_check(card && text);
    card->title_label->set_text(text);
}

void anim_title_card_run_background_anim(AnimTitleCard* card) {
    vesk_check(card);
    AnimPlayer* wave = card->background_anim;
    if (!anim_player_set_section(wave, AnimFilePlayFlagNone, kAnimFileDefaultSection)) {
        VESK_LOG_E(TAG, "failed to reset icon animation");
    }
    // Without its file the wave would never finish, and its error icon would stay on the title.
    wave->set_visible(anim_player_start(wave));
}

void anim_title_card_run_icon_anim(AnimTitleCard* card, const char* section) {
    vesk_check(card && section);
    if (!anim_player_set_section(card->icon_anim, AnimFilePlayFlagNone, section)) {
        VESK_LOG_E(TAG, "icon doesn't have \"%s\" section", section);
    }
    anim_player_start(card->icon_anim);
}
