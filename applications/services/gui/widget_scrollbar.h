/// What widget.cpp and widget_scrollbar.cpp share.
#pragma once

#include "applications/services/gui/widget.h"

/// Empty for a class that has none of its own.
inline WidgetClassData widget_class_data(const gfx::Class& kind) {
    const auto* data = static_cast<const WidgetClassData*>(kind.user_data);
    return data ? *data : WidgetClassData{};
}

/// Scrolls a widget whose scrollbar is enabled by Up and Down.
bool widget_input_feed_default(Widget& widget, const InputEvent& event);
