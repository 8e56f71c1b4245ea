/// Shorthands for those who define widget classes. The themes style a class by its name.
#pragma once

#include "applications/services/gui/widget.h"

/// All of the parent's inner width or height.
inline constexpr gfx::Length full = gfx::percent(100);

/// A widget class that fills its parent.
constexpr gfx::Class full_size_class(std::string_view name, const WidgetClassData* data = nullptr,
                                     const gfx::Class& base = widget_lvgl_class) {
    return {.name = name, .base = &base, .width = full, .height = full, .user_data = data};
}

/// A class as wide as its parent and as high as its content.
constexpr gfx::Class row_class(std::string_view name, const gfx::Class& base = widget_lvgl_class,
                               const WidgetClassData* data = nullptr) {
    return {.name = name, .base = &base, .width = full, .user_data = data};
}

/// A label that differs from others only in its look.
constexpr gfx::Class text_class(std::string_view name) {
    return {.name = name, .base = &gfx::label_class};
}

inline gfx::Label* create_text(gfx::Object* parent, std::string_view text,
                               const gfx::Class& kind = gfx::label_class) {
    auto* label = gfx::create<gfx::Label>(parent, kind);
    label->set_text(text);
    return label;
}

/// Null hides the label.
inline void set_optional_text(gfx::Label* label, const char* text) {
    label->set_text(text ? text : "");
    label->set_visible(text != nullptr);
}
