/// A live copy of the front display at twice its size, at most 40 ms late. Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

struct DisplayMirror : Widget {
    explicit DisplayMirror(gfx::Object* parent);

private:
    void refresh();

    const gfx::Display& front_;
    gfx::Image* const mirror_image_ = gfx::create<gfx::Image>(this);
    uint32_t shown_frame_ = front_.frame_count();
    gfx::Timer refresh_timer_;
};

DisplayMirror* display_mirror_alloc(Widget* parent);
inline void display_mirror_free(DisplayMirror* mirror) {
    widget_free(mirror);
}
inline Widget* display_mirror_get_base(DisplayMirror* mirror) {
    return mirror;
}
