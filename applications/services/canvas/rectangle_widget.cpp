#include "applications/services/canvas/rectangle_widget.h"

#include "lib/vesk/vesk.h"

namespace prop = gfx::prop;
using gfx::GradientDirection;

namespace {

constexpr gfx::Class rectangle_widget_class{.name = "widget-rectangle", .base = &widget_lvgl_class};

/// By background type.
constexpr GradientDirection kGradients[] = {GradientDirection::None, GradientDirection::None,
                                            GradientDirection::Horizontal,
                                            GradientDirection::Vertical};

gfx::Coord limited(uint32_t pixels) {
    return static_cast<gfx::Coord>(std::min<uint32_t>(pixels, INT8_MAX));
}

} // namespace

RectangleWidget::RectangleWidget(gfx::Object* parent) : Widget{parent, rectangle_widget_class} {}

RectangleWidget* rectangle_widget_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<RectangleWidget>(parent);
}

void rectangle_widget_set_size(RectangleWidget* rectangle, uint32_t width, uint32_t height,
                               uint32_t radius) {
    vesk_check(rectangle);
    rectangle->set_size(width, height).set(prop::radius, limited(radius));
}

void rectangle_widget_set_background(RectangleWidget* rectangle, RectangleWidgetBackgroundType type,
                                     Color start, Color end) {
    vesk_check(rectangle && type < std::size(kGradients));
    const bool is_gradient = kGradients[type] != GradientDirection::None;
    const gfx::Opacity plain = type == RectangleWidgetBackgroundSolid ? start.a : gfx::transparent;
    rectangle->set_background(to_rgb(start), is_gradient ? gfx::opaque : plain)
        .set(prop::bg_gradient, kGradients[type])
        .set(prop::bg_gradient_color, to_rgb(end))
        .set(prop::bg_start_opacity, is_gradient ? start.a : gfx::opaque)
        .set(prop::bg_end_opacity, is_gradient ? end.a : gfx::opaque);
}

void rectangle_widget_set_border(RectangleWidget* rectangle, uint32_t width, Color color) {
    vesk_check(rectangle);
    rectangle->set(prop::border_width, limited(width))
        .set(prop::border_color, to_rgb(color))
        .set(prop::border_opacity, color.a);
}
