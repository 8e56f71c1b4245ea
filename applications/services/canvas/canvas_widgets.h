/// Turns canvas elements into widgets. Needs the GUI lock.
#pragma once

#include "applications/services/canvas/canvas_element.h"

/// An empty widget for elements of that type.
Widget* canvas_widget_alloc(Widget* root, CanvasElementType type);

/// Makes a widget from `canvas_widget_alloc` show `element`, which must be of the same type, and
/// places it within its parent's maximum size.
void canvas_widget_update(Widget* widget, const CanvasElement& element);
