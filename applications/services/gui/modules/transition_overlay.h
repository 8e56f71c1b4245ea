/// Covers a change of screen: `show` freezes the picture before the change, `start` after it
/// fades from the frozen picture, through a colour or an animated mask, to the live one. Needs the
/// GUI lock.
#pragma once

#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/snap_image.h"

enum TransitionOverlayType : uint8_t { TransitionOverlayTypeColor, TransitionOverlayTypeMask };

enum TransitionOverlayBlendMode : uint8_t {
    TransitionOverlayBlendModeNormal,
    TransitionOverlayBlendModeMultiply,
    TransitionOverlayBlendModeAdd,
};

enum TransitionOverlayEffect : uint8_t {
    TransitionOverlayEffectNone,
    TransitionOverlayEffectPress, ///< both pictures dip like a pressed key
};

/// The pictures are exchanged between the two phases.
struct TransitionOverlayTimings {
    uint32_t in_ms = 0;
    uint32_t out_ms = 0;
};

struct TransitionOverlayPreset {
    TransitionOverlayType type = TransitionOverlayTypeColor;
    TransitionOverlayBlendMode blend_mode = TransitionOverlayBlendModeNormal;
    TransitionOverlayTimings timings{};
    TransitionOverlayEffect effect = TransitionOverlayEffectNone;
    Color color{};                   ///< for the type Color
    const char* file_path = nullptr; ///< of an ".anim" file, for the type Mask
};

struct TransitionOverlay : Widget {
    explicit TransitionOverlay(gfx::Object* parent);

    SnapImage* const snap = snap_image_alloc(this);
    gfx::Object* const color = gfx::create<gfx::Object>(this);
    AnimPlayer* const mask = anim_player_alloc(this);
    Widget* press_widget = nullptr;
    TransitionOverlayPreset preset;
};

TransitionOverlay* transition_overlay_alloc(Widget* parent);
inline void transition_overlay_free(TransitionOverlay* overlay) {
    widget_free(overlay);
}
inline Widget* transition_overlay_get_base(TransitionOverlay* overlay) {
    return overlay;
}

void transition_overlay_set_preset(TransitionOverlay* overlay,
                                   const TransitionOverlayPreset& preset);
/// What dips together with the frozen picture. Null, or a widget that outlives the overlay.
void transition_overlay_set_pressed_widget(TransitionOverlay* overlay, Widget* widget);
/// Cuts short a transition that is still running.
void transition_overlay_show(TransitionOverlay* overlay);
/// Does nothing unless the overlay is shown. It hides itself in the end.
void transition_overlay_start(TransitionOverlay* overlay);
