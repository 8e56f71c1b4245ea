/// What the main app's widgets and scenes share. Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/classes.h"

/// A widget class that is as large as its content.
constexpr gfx::Class content_class(std::string_view name, const WidgetClassData* data = nullptr,
                                   const gfx::Class& base = widget_lvgl_class) {
    return {.name = name, .base = &base, .user_data = data};
}

gfx::Label* create_white_text(gfx::Object* parent, std::string_view text = {},
                              const gfx::Class& kind = gfx::label_class);
/// A row as large as its content, whose items are centred across.
gfx::Object* create_row(gfx::Object* parent, gfx::Coord gap);
gfx::Image* create_image(gfx::Object* parent, const char* path);

struct Gradient {
    gfx::Rgb from;
    gfx::Rgb to;
};

/// Makes it the object's opaque background.
void set_gradient(gfx::Object* object, Gradient colors,
                  gfx::GradientDirection direction = gfx::GradientDirection::Vertical);

/// An `Animation::apply` that stores the value in one property.
template <typename T>
auto animating(gfx::Object* object, gfx::Property<T> property) {
    return [object, property](int32_t value) { object->set(property, static_cast<T>(value)); };
}

void animate_pos_x(Widget* widget, int32_t from, int32_t to, uint32_t time_ms);
/// Overshoots before it settles.
void animate_pos_y(Widget* widget, int32_t from, int32_t to, uint32_t time_ms);
