/// The cover over the front display while one app gives way to the next. Takes the GUI lock itself.
#pragma once

#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/widget_ptr.h"

enum DesktopOverlayTransitionType : uint8_t {
    DesktopOverlayTransitionTypeUp,
    DesktopOverlayTransitionTypeDown,
    DesktopOverlayTransitionTypeNone,
};

class DesktopOverlay {
public:
    static constexpr uint32_t kFadeMs = 100;

    explicit DesktopOverlay(Gui* gui);

    /// Fades to black.
    void show();
    /// Uncovers the display with a wipe in that direction, or at once.
    void hide(DesktopOverlayTransitionType transition);
    bool show_requested() const { return show_requested_; }

private:
    WidgetPtr<> fade_out_widget_;
    WidgetPtr<AnimPlayer> mask_anim_;
    bool show_requested_ = false;
};
