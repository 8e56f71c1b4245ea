/*
 * Draws a thin, half-transparent border round the visible objects of a screen, walking its tree
 * from the root each time the given object has been drawn.
 */
#include "applications/services/gui/debug_overlay.h"

namespace {

void outline_children(const gfx::Object& parent, const gfx::Painter& painter,
                      const gfx::RectLook& look) {
    for (const gfx::Object* child : parent.children()) {
        // A hidden object also hides its descendants, so the whole branch is skipped.
        if (child->visible()) {
            painter.draw_rect(child->area(), look);
            outline_children(*child, painter, look);
        }
    }
}

} // namespace

void gui_debug_overlay_alloc(gfx::Object* parent) {
    parent->on(gfx::EventCode::DrawPost, [parent](gfx::Event& event) {
        const bool grey = event.painter->format() == gfx::PixelFormat::L8;
        outline_children(parent->root(), *event.painter,
                         {.border_width = 1,
                          .border_color = gfx::rgb(grey ? 0x808080 : 0x500000),
                          .border_opacity = 127});
    });
}
