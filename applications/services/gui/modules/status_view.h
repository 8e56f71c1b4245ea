/// An icon with one or two texts: side by side on the front display, stacked on the back. Needs
/// the GUI lock.
#pragma once

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/image_source.h"

struct StatusView : Widget {
    explicit StatusView(gfx::Object* parent);

    Widget* const internal_container = gfx::create<Widget>(this);
    gfx::Object* const icon_static_box = gfx::create<gfx::Object>(internal_container);
    gfx::Image* const icon_static = gfx::create<gfx::Image>(icon_static_box);
    AnimPlayer* const icon_animated = anim_player_alloc(internal_container);
    gfx::Object* const label_container = gfx::create<gfx::Object>(internal_container);
    gfx::Label* const primary_label = gfx::create<gfx::Label>(label_container);
    gfx::Label* const auxiliary_label = gfx::create<gfx::Label>(label_container);
    LoadedFont primary_font;
    LoadedFont auxiliary_font;
};

StatusView* status_view_alloc(Widget* parent);
inline void status_view_free(StatusView* view) {
    widget_free(view);
}
inline Widget* status_view_get_base(StatusView* view) {
    return view;
}

/// In all three, null hides the part. An animated icon is the path of an ".anim" file.
void status_view_set_icon(StatusView* view, ImageSource source, bool is_animated);
void status_view_set_primary_text(StatusView* view, const char* text);
void status_view_set_auxiliary_text(StatusView* view, const char* text);
