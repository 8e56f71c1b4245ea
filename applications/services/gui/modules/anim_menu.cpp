#include "applications/services/gui/modules/anim_menu.h"

#include "applications/services/gui/modules/list_keys.h"
#include "lib/vesk/vesk.h"

namespace {

void move_to(AnimMenu* menu, size_t index) {
    const std::string transition = vesk::format("transition-%zu-to-%zu", menu->current_idx, index);
    menu->current_idx = index;
    if (anim_player_set_section(menu, AnimFilePlayFlagNone, transition.c_str())) {
        anim_player_set_section(menu, AnimFilePlayFlagFinishCurrent | AnimFilePlayFlagLoop,
                                vesk::format("item-%zu", index).c_str());
    }
}

bool anim_menu_input_callback(Widget* widget, const InputEvent* event) {
    auto* menu = static_cast<AnimMenu*>(widget);
    switch (list_key(*event)) {
    case ListKey::Next:
        if (menu->current_idx + 1 < menu->option_count) move_to(menu, menu->current_idx + 1);
        return true;
    case ListKey::Previous:
        if (menu->current_idx > 0) move_to(menu, menu->current_idx - 1);
        return true;
    case ListKey::Select:
        if (menu->callback) menu->callback(static_cast<uint32_t>(menu->current_idx));
        return true;
    default: return false;
    }
}

constexpr WidgetClassData anim_menu_class_data{.input_callback = anim_menu_input_callback};
constexpr gfx::Class anim_menu_lvgl_class{.name = "widget-anim-menu",
                                          .base = &anim_player_lvgl_class,
                                          .user_data = &anim_menu_class_data};

} // namespace

AnimMenu::AnimMenu(gfx::Object* parent) : AnimPlayer{parent, anim_menu_lvgl_class} {}

AnimMenu* anim_menu_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<AnimMenu>(parent);
}

bool anim_menu_set_source(AnimMenu* menu, const char* path, size_t option_count) {
    vesk_check(path && option_count > 0);
    if (!anim_player_set_source(menu, path)) return false;
    menu->option_count = option_count;
    menu->current_idx = 0;
    anim_player_set_section(menu, AnimFilePlayFlagLoop, "item-0");
    return true;
}

void anim_menu_set_callback(AnimMenu* menu, AnimMenuCallback callback) {
    vesk_check(menu);
    menu->callback = std::move(callback);
}
