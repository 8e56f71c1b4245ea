/// Ownership of widgets. A widget belongs to its parent and ends with it, so only the top of a
/// tree that hangs on something longer-lived (a layer's root, say) needs a `WidgetPtr`.
#pragma once

#include "applications/services/gui/widget.h"

#include <memory>

struct WidgetDeleter {
    void operator()(Widget* widget) const {
        const GuiLock lock;
        widget_free(widget);
    }
};

/// Frees the widget under the GUI lock, which it takes if need be. It must not outlive the parent.
template <typename T = Widget>
using WidgetPtr = std::unique_ptr<T, WidgetDeleter>;

/// The parent for a layer's widgets on one display.
inline Widget* gui_get_root(Gui* gui, GuiLayerId layer, GuiDisplayId display) {
    return gui_layer_get_root_widget(gui_get_layer(gui, layer), display);
}
