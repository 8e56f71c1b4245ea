/// A rectangle with a fill and a border. Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

enum RectangleWidgetBackgroundType : uint8_t {
    RectangleWidgetBackgroundNone,
    RectangleWidgetBackgroundSolid,
    RectangleWidgetBackgroundGradientH,
    RectangleWidgetBackgroundGradientV,
};

struct RectangleWidget : Widget {
    explicit RectangleWidget(gfx::Object* parent);
};

RectangleWidget* rectangle_widget_alloc(Widget* parent);

// A radius or a border width above 127 counts as 127. Every colour's alpha is used.

void rectangle_widget_set_size(RectangleWidget* rectangle, uint32_t width, uint32_t height,
                               uint32_t radius);
/// A solid fill uses only `start`.
void rectangle_widget_set_background(RectangleWidget* rectangle, RectangleWidgetBackgroundType type,
                                     Color start, Color end);
void rectangle_widget_set_border(RectangleWidget* rectangle, uint32_t width, Color color);
