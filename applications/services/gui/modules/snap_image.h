/// A frozen copy of the display that the widget is on. Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

/// Applied in this order, and only on the front display.
enum SnapImageEffect : uint8_t {
    SnapImageEffectBlur, ///< one pass of a 3 x 3 blur for every 127 of strength
    SnapImageEffectDim,  ///< black at 255
    SnapImageEffectsCount,
};

struct SnapImage : Widget {
    explicit SnapImage(gfx::Object* parent);

    gfx::Image* const canvas = gfx::create<gfx::Image>(this);
    gfx::DrawBuffer canvas_buf;
    std::array<uint8_t, SnapImageEffectsCount> effect_strength{};
};

SnapImage* snap_image_alloc(Widget* parent);

/// Holds from the next capture on; a strength of 0 turns the effect off.
void snap_image_set_effect(SnapImage* snap, SnapImageEffect effect, uint8_t strength);
/// Takes the frame that was drawn last.
void snap_image_capture_display(SnapImage* snap);
