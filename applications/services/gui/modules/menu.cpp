/*
 * Builds a list of rows with icon, label, sub label and arrow, and reports the chosen one. An item
 * is filled completely before it is added to the focus group, whose order gives the positions.
 * Keys go through navigate_group, which moves the focus or calls the item's callback, and a change
 * of focus comes back through show_focus, which updates the parts of the row.
 */
#include "applications/services/gui/modules/menu.h"

#include "applications/services/gui/modules/classes.h"
#include "applications/services/gui/modules/image_source.h"
#include "applications/services/gui/modules/list_keys.h"

namespace {

bool menu_input_callback(Widget* widget, const InputEvent* event) {
    // The members are cast to MenuItem unchecked, so nothing but rows from menu_add_item may join
    // this group.
    return navigate_group<MenuItem>(static_cast<Menu*>(widget)->group, *event, [](MenuItem* item) {
        // The callback is optional, and calling an empty std::function would throw.
        if (item->callback) item->callback(item->index);
    });
}

constexpr WidgetClassData menu_class_data{.input_callback = menu_input_callback};
constexpr gfx::Class menu_lvgl_class =
    full_size_class("widget-menu", &menu_class_data, menu_base_lvgl_class);
constexpr gfx::Class menu_item_lvgl_class = row_class("menu-item", gfx::object_class);
constexpr gfx::Class menu_icon_lvgl_class{.name = "menu-icon", .base = &gfx::image_class};
constexpr gfx::Class menu_icon_animated_lvgl_class{.name = "menu-icon-animated",
                                                   .base = &anim_player_lvgl_class};
constexpr gfx::Class menu_sublabel_lvgl_class = text_class("menu-sublabel");
constexpr gfx::Class menu_arrow_lvgl_class = text_class("menu-arrow");

void show_focus(MenuItem* item, bool focused) {
    // The focus belongs to the row, so its state is passed on by hand to the parts that are styled
    // by it.
    gfx::Object* const parts[] = {item->icon, item->icon_animated, item->sub_label, item->arrow};
    for (gfx::Object* part : parts) part->set_state(gfx::State::Focused, focused);
    (focused ? anim_player_start : anim_player_pause)(item->icon_animated);
}

} // namespace

Menu::Menu(gfx::Object* parent) : MenuBase{parent, menu_lvgl_class} {}

// The parts are created in the order in which the members are declared, which is also their order
// from left to right in the row. Reordering the members would reorder the row.
MenuItem::MenuItem(gfx::Object* parent)
    : Object{parent, menu_item_lvgl_class}, icon{gfx::create<gfx::Image>(this,
                                                                         menu_icon_lvgl_class)},
      icon_animated{gfx::create<AnimPlayer>(this, menu_icon_animated_lvgl_class)},
      label{gfx::create<gfx::Label>(this)}, sub_label{gfx::create<gfx::Label>(
                                                this, menu_sublabel_lvgl_class)},
      arrow{gfx::create<gfx::Label>(this, menu_arrow_lvgl_class)} {
    set(gfx::prop::flex_cross_place, gfx::FlexAlign::Center);
    // The label takes the width that is left over, which pushes the sub label and the arrow to the
    // far end.
    label->set(gfx::prop::flex_grow, 1);
    sub_label->set_long_mode(gfx::LongMode::Clip);
    // Registered before the item joins the group, so the first item, which gets its focus on
    // joining, is shown as focused too.
    on_focus_change(this, [this](bool focused) { show_focus(this, focused); });
}

Menu* menu_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<Menu>(parent);
}

MenuItem* menu_add_item(Menu* menu, const char* label, const char* sub_label, const char* icon,
                        uint32_t index, MenuItemCallback callback) {
    vesk_check(menu && label && icon);
    auto* item = gfx::create<MenuItem>(menu);
    item->index = index;
    item->callback = std::move(callback);
    item->label->set_text(label);
    if (sub_label) {
        item->sub_label->set_text(sub_label);
        item->arrow->set_text(">");
    }

    // Both kinds of icon exist in each item, and the one that is not used is hidden so that it
    // takes no room in the row.
    const bool is_animated = ImageSource{icon}.is_animation();
    item->icon->set_visible(!is_animated);
    item->icon_animated->set_visible(is_animated);
    if (is_animated) {
        anim_player_set_source(item->icon_animated, icon);
    } else {
        item->icon->set_source(icon);
    }
    // Comes last, because the first row is focused at once and that starts its animation, for
    // which the source must be set.
    menu->add_row(item);
    return item;
}

uint32_t menu_get_selected_item_index(const Menu* menu) {
    vesk_check(menu);
    return static_cast<uint32_t>(menu->group.focused_index());
}

void menu_set_selected_item_index(Menu* menu, uint32_t position) {
    // An empty menu has no valid position, so even 0 fails the check there.
    vesk_check(menu && position < menu->group.members().size());
    gfx::Object* item = menu->group.members()[position];
    menu->group.focus(item);
    if (!menu->has_flag(gfx::Flag::SnapCenter)) {
        // Rows that were just added have no position until the layout is computed, and the scroll
        // below would otherwise use a stale one.
        menu->update_layout();
        menu->scroll_to_y(item->position().y);
    }
}
