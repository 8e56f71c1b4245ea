/// A list of plain texts with a cursor. Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/menu_base.h"

/// Runs on the GUI thread, under its lock, for Ok and Start.
using SubmenuItemCallback = std::function<void(uint32_t index)>;

struct Submenu : MenuBase {
    explicit Submenu(gfx::Object* parent);
};

Submenu* submenu_alloc(Widget* parent);
inline void submenu_free(Submenu* submenu) {
    widget_free(submenu);
}
inline Widget* submenu_get_base(Submenu* submenu) {
    return submenu;
}

/// `auxiliary_text` stands at the right edge and may be null.
void submenu_add_item(Submenu* submenu, const char* primary_text, const char* auxiliary_text,
                      uint32_t index, SubmenuItemCallback callback = {});

/// Focuses the first item that was added with this `index`, if there is one.
void submenu_set_selected_item_index(Submenu* submenu, uint32_t index);
