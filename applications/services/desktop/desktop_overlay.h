/// The cover over the front display while one app gives way to the next. Takes the GUI lock itself.
#pragma once

#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/widget_ptr.h"

enum DesktopOverlayTransitionType : uint8_t {
    DesktopOverlayTransitionTypeUp,
    DesktopOverlayTransitionTypeDown,
    DesktopOverlayTransitionTypeNone,
};

struct DesktopOverlay {
    static constexpr uint32_t kFadeMs = 100;

    WidgetPtr<> fade_out_widget;
    WidgetPtr<AnimPlayer> mask_anim;
    bool show_requested = false;
};

DesktopOverlay desktop_overlay_alloc(Gui* gui);

/// Fades to black.
void desktop_overlay_show(DesktopOverlay* overlay);
/// Uncovers the display with a wipe in that direction, or at once.
void desktop_overlay_hide(DesktopOverlay* overlay, DesktopOverlayTransitionType transition);
