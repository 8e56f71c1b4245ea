/*
 * Small building blocks that the widgets and scenes use to create styled children and to move
 * widgets. The creators make the object under the given parent and return a bare pointer for
 * further styling. The two position animations hand each value to one property through
 * `animating()`.
 */
#include "applications/main/kelmo/widgets/helpers.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;

gfx::Label* create_white_text(gfx::Object* parent, std::string_view text, const gfx::Class& kind) {
    gfx::Label* label = create_text(parent, text, kind);
    label->set(prop::text_color, gfx::white);
    return label;
}

// The gap goes between neighbouring items, not before the first or after the last.
gfx::Object* create_row(gfx::Object* parent, gfx::Coord gap) {
    auto* row = gfx::create<gfx::Object>(parent);
    row->set_flex_flow(gfx::FlexFlow::Row)
        .set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Center)
        .set(prop::pad_column, gap);
    return row;
}

gfx::Image* create_image(gfx::Object* parent, const char* path) {
    auto* image = gfx::create<gfx::Image>(parent);
    image->set_source(path);
    return image;
}

// The start colour is the plain background, and the gradient runs from it to `colors.to`.
void set_gradient(gfx::Object* object, Gradient colors, gfx::GradientDirection direction) {
    object->set_background(colors.from)
        .set(prop::bg_gradient, direction)
        .set(prop::bg_gradient_color, colors.to);
}

// The apply function keeps a bare pointer to the widget, so the widget has to exist as long as the
// animation runs.
void animate_pos_x(Widget* widget, int32_t from, int32_t to, uint32_t time_ms) {
    widget->animate("x", {.from = from,
                          .to = to,
                          .duration = time_ms,
                          .path = {102, 307, 307, 1024},
                          .apply = animating(widget, prop::x)});
}

void animate_pos_y(Widget* widget, int32_t from, int32_t to, uint32_t time_ms) {
    widget->animate("y", {.from = from,
                          .to = to,
                          .duration = time_ms,
                          .delay = 10,
                          .path = {512, 0, 512, 2560},
                          .apply = animating(widget, prop::y)});
}
