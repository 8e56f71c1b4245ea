/// A menu made of one ".anim" file: option n loops the section "item-n", and a move from a to b
/// plays "transition-a-to-b" first. Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/anim_player.h"

/// Runs on the GUI thread, under its lock, for Ok and Start.
using AnimMenuCallback = std::function<void(uint32_t index)>;

struct AnimMenu : AnimPlayer {
    explicit AnimMenu(gfx::Object* parent);

    AnimMenuCallback callback;
    size_t option_count = 0;
    size_t current_idx = 0;
};

AnimMenu* anim_menu_alloc(Widget* parent);

/// Says whether the file could be loaded.
bool anim_menu_set_source(AnimMenu* menu, const char* path, size_t option_count);
void anim_menu_set_callback(AnimMenu* menu, AnimMenuCallback callback);
