/// Text. Like all widgets, used only under the GUI lock; texts and paths are copied.
#pragma once

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/widget.h"

enum LabelLongContentMode : uint8_t {
    LabelLongContentModeWrap,
    LabelLongContentModeDots,
    LabelLongContentModeScroll,
    LabelLongContentModeScrollCircular,
    LabelLongContentModeClip,
};

extern const gfx::Class label_lvgl_class;

/// As large as its text until it is given a size.
struct Label : Widget {
    explicit Label(gfx::Object* parent, const gfx::Class& kind = label_lvgl_class);

    gfx::Label* const label = gfx::create<gfx::Label>(this);
    LoadedFont loaded_font;

protected:
    void on_event(gfx::Event& event) override;
};

Label* label_alloc(Widget* parent);
inline void label_free(Label* label) {
    widget_free(label);
}
inline Widget* label_get_base(Label* label) {
    return label;
}

void label_set_text(Label* label, std::string_view text);
[[gnu::format(printf, 2, 3)]] void label_set_text_fmt(Label* label, const char* format, ...);
/// The alpha byte becomes the text's opacity.
void label_set_text_color(Label* label, Color color);
/// Lets "#RRGGBB some words#" colour those words.
void label_set_inline_text_color_formatting(Label* label, bool enable);
void label_set_line_spacing(Label* label, int32_t pixels);
void label_set_font(Label* label, const char* path);

void label_set_long_content_mode(Label* label, LabelLongContentMode mode);
void label_set_long_content_anim_start_delay(Label* label, uint32_t ms);
void label_set_long_content_anim_repeat_delay(Label* label, uint32_t ms);
/// Holds for the present text and font, so set it after them. Not zero.
void label_set_long_content_anim_speed(Label* label, uint32_t pixels_per_minute);
