/// "PAUSED" over a blurred still of the display. Hidden at first. Needs the GUI lock.
#pragma once

#include "applications/main/kelmo/widgets/helpers.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/snap_image.h"

struct PauseOverlay : Widget {
    explicit PauseOverlay(gfx::Object* parent);

    SnapImage* const snap = snap_image_alloc(this);
    AnimPlayer* const mask = anim_player_alloc(this);
    gfx::Object* const layout = create_row(this, 4);
    gfx::Image* const pause_img;
};

PauseOverlay* pause_overlay_alloc(Widget* parent);

/// Showing takes the frame that was drawn last; hiding fades.
void pause_overlay_show(PauseOverlay* overlay, bool show);
