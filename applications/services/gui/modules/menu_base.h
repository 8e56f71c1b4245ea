/// What the lists have in common: a scrolling column of rows, one of which has the focus.
#pragma once

#include "applications/services/gui/widget.h"

extern const gfx::Class menu_base_lvgl_class;

/// The mark before the row or option that has the focus.
inline constexpr std::string_view kMenuCursor = "▶";

struct MenuBase : Widget {
    MenuBase(gfx::Object* parent, const gfx::Class& kind);

    /// Makes a finished child a row of the list; the first one gets the focus.
    void add_row(gfx::Object* row);

    gfx::Group group;

protected:
    void on_event(gfx::Event& event) override;
};

/// Calls `handler` with true when `object` gets the focus and with false when it loses it.
void on_focus_change(gfx::Object* object, const std::function<void(bool focused)>& handler);

/// Lets a text that is too long for its place go round, slowly and after a pause.
void start_marquee(gfx::Label* label);
