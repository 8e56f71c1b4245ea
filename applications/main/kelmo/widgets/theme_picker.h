/// Shows one theme at a time; the encoder goes round them. Needs the GUI lock.
#pragma once

#include "applications/main/kelmo/kelmo_theme.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/image.h"

/// Runs on the GUI thread, under its lock, for Ok, Start and Back alike.
using ThemePickerCallback = std::function<void(const KelmoTheme& theme)>;

struct ThemePicker : Widget {
    explicit ThemePicker(gfx::Object* parent);

    bool handle_input(const InputEvent* event);

    Image* const image = image_alloc(this);
    AnimPlayer* const anim_player = anim_player_alloc(this);
    ThemePickerModel model{KelmoTheme{}};
    size_t current_idx = 0;
    ThemePickerCallback callback;
};

ThemePicker* theme_picker_alloc(Widget* parent);

/// `model` is not empty. Shows its first item.
void theme_picker_set_model(ThemePicker* picker, ThemePickerModel model);
void theme_picker_set_current_item(ThemePicker* picker, size_t index);
void theme_picker_set_callback(ThemePicker* picker, ThemePickerCallback callback);
