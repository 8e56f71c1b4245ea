/// A question with two options. Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/image_source.h"
#include "applications/services/gui/widget.h"

/// Runs on the GUI thread, under its lock, for Ok and Start; `option` is 0 or 1.
using DialogCallback = std::function<void(uint8_t option)>;

struct DialogOption;

struct Dialog : Widget {
    explicit Dialog(gfx::Object* parent);

    gfx::Image* const icon = gfx::create<gfx::Image>(this);
    gfx::Object* const text_cont = gfx::create<gfx::Object>(this);
    gfx::Object* const options_cont = gfx::create<gfx::Object>(this);
    gfx::Label* const text_main;
    gfx::Label* const text_sub;
    const std::array<DialogOption*, 2> options;
    gfx::Group options_group;
    DialogCallback callback;
};

Dialog* dialog_alloc(Widget* parent);
inline void dialog_free(Dialog* dialog) {
    widget_free(dialog);
}

void dialog_set_text(Dialog* dialog, const char* text);
/// In both, null hides the part.
void dialog_set_text_sub(Dialog* dialog, const char* text);
void dialog_set_icon(Dialog* dialog, ImageSource source);

void dialog_set_options(Dialog* dialog, const char* text0, const char* text1);
/// The colour that each option has while it is focused.
void dialog_set_option_colors(Dialog* dialog, Color color0, Color color1);
/// Option 0 has the focus at first.
void dialog_select_option(Dialog* dialog, uint8_t index);
void dialog_set_callback(Dialog* dialog, DialogCallback callback);
