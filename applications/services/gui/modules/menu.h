/// A list of items with an icon, a label and, if wanted, a sub label and an arrow. Needs the GUI
/// lock.
#pragma once

#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/menu_base.h"

/// Runs on the GUI thread, under its lock, for Ok and Start.
using MenuItemCallback = std::function<void(uint32_t index)>;

struct Menu : MenuBase {
    explicit Menu(gfx::Object* parent);
};

struct MenuItem : gfx::Object {
    explicit MenuItem(gfx::Object* parent);

    gfx::Image* const icon;
    AnimPlayer* const icon_animated;
    gfx::Label* const label;
    gfx::Label* const sub_label;
    gfx::Label* const arrow;
    uint32_t index = 0;
    MenuItemCallback callback;
};

Menu* menu_alloc(Widget* parent);
inline void menu_free(Menu* menu) {
    widget_free(menu);
}
inline Widget* menu_get_base(Menu* menu) {
    return menu;
}

/// `icon` is an image or an ".anim" file. A `sub_label`, even an empty one, brings the arrow.
MenuItem* menu_add_item(Menu* menu, const char* label, const char* sub_label, const char* icon,
                        uint32_t index, MenuItemCallback callback = {});

/// Both go by position in the list, not by the items' `index`.
uint32_t menu_get_selected_item_index(const Menu* menu);
void menu_set_selected_item_index(Menu* menu, uint32_t position);
