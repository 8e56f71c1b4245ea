/*
 * Shows the front display's own frame in an enlarged image, and has a timer redraw it when the
 * display has counted a new frame.
 */
#include "applications/services/gui/modules/display_mirror.h"

#include "applications/services/gui/modules/classes.h"
#include "applications/services/gui/modules/widget_ptr.h"
#include "lib/vesk/vesk.h"

namespace {

constexpr gfx::Class display_mirror_lvgl_class = full_size_class("widget-display-mirror");

constexpr gfx::Coord kScale = 2;
constexpr uint32_t kRefreshPeriodMs = 40;

// The GUI record is held only for the lookup; the reference returned outlives that hold.
const gfx::Display& front_display() {
    const vesk::Record<Gui> gui{RECORD_GUI};
    return gui_get_root(gui.get(), GuiLayerIdMain, GuiDisplayIdFront)->display();
}

} // namespace

DisplayMirror::DisplayMirror(gfx::Object* parent)
    : Widget{parent, display_mirror_lvgl_class}, front_{front_display()},
      refresh_timer_{kRefreshPeriodMs, [this] { refresh(); }} {
    mirror_image_->set_source(front_.frame());
    mirror_image_->set_stretch(true);
    mirror_image_->set_size(front_.width() * kScale, front_.height() * kScale)
        .align(gfx::Align::Center);
    refresh_timer_.resume();
}

void DisplayMirror::refresh() {
    // Stores the new count while comparing the old one, so several frames between two ticks, say
    // from 7 to 9, cost one redraw.
    if (std::exchange(shown_frame_, front_.frame_count()) != front_.frame_count()) {
        mirror_image_->invalidate();
    }
}

DisplayMirror* display_mirror_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<DisplayMirror>(parent);
}
