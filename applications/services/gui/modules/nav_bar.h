/// The header of the back display: an icon, then a title or, once there are locations, the trail
/// of them. Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

struct NavBar : Widget {
    explicit NavBar(gfx::Object* parent);

    gfx::Image* const header_image = gfx::create<gfx::Image>(this);
    gfx::Label* const header_label = gfx::create<gfx::Label>(this);
    gfx::Label* const breadcrumbs_label = gfx::create<gfx::Label>(this);
    std::vector<std::string> locations;
};

NavBar* nav_bar_alloc(Widget* parent);
inline Widget* nav_bar_get_base(NavBar* bar) {
    return bar;
}
inline void nav_bar_set_visible(NavBar* bar, bool visible) {
    widget_set_visible(bar, visible);
}

/// Both take null for none.
void nav_bar_set_header_image(NavBar* bar, const char* path);
void nav_bar_set_header_text(NavBar* bar, const char* text);

void nav_bar_push_location(NavBar* bar, const char* name);
/// A fatal check when there is none.
void nav_bar_pop_location(NavBar* bar);
void nav_bar_reset_location(NavBar* bar);
