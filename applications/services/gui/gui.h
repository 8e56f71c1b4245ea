/// The GUI service: both displays, their four layers, and the routing of input to them.
///
/// Objects, widgets and input callbacks are touched only under the GUI lock; only `GuiLock` nests.
/// Input handlers, timers and animations run on the thread "Gui" with the lock held.
#pragma once

#include <cstddef>
#include <cstdint>

struct Gui;
struct GuiLayer;
struct InputEvent;
struct Widget;

inline constexpr char RECORD_GUI[] = "gui";

enum GuiDisplayId : uint8_t { GuiDisplayIdFront, GuiDisplayIdBack, GuiDisplayIdMax };

/// From the front to the back, which is also the order in which they are offered input.
enum GuiLayerId : uint8_t {
    GuiLayerIdSystem,
    GuiLayerIdTop,
    GuiLayerIdMain,
    GuiLayerIdBottom,
    GuiLayerIdMax,
};

struct GuiDisplayParameters {
    size_t width;
    size_t height;
    size_t bits_per_pixel;
    size_t buffer_size;
};

/// Answers true when it has consumed the event.
using GuiInputCallback = bool (*)(const InputEvent* event, void* context);

int32_t gui_srv(void* argument);

void gui_lock(Gui* gui);
void gui_unlock(Gui* gui);

/// Holds the GUI lock for a scope. On a thread that holds it already, it does nothing.
class [[nodiscard]] GuiLock {
public:
    /// For those who know that the service is up, because they have a widget or its record.
    GuiLock();
    explicit GuiLock(Gui*) : GuiLock{} {}
    ~GuiLock();
    GuiLock(const GuiLock&) = delete;
    GuiLock& operator=(const GuiLock&) = delete;

private:
    bool taken_;
};

GuiLayer* gui_get_layer(Gui* gui, GuiLayerId layer_id);

/// The parent for the layer's widgets. The back display's Main root leaves the status bar's column
/// free. `root->display()` leads to the display's frame and theme.
Widget* gui_layer_get_root_widget(GuiLayer* layer, GuiDisplayId display_id);

/// Callbacks hear what the layer's widgets did not consume, the newest first. A function can be
/// registered only once on a layer, whatever its context.
void gui_layer_add_input_callback(GuiLayer* layer, GuiInputCallback callback, void* context);
void gui_layer_remove_input_callback(GuiLayer* layer, GuiInputCallback callback);

/// The frame drawn last: blue, green and red bytes on the front, one grey byte on the back.
const uint8_t* gui_display_get_frame_buffer(Gui* gui, GuiDisplayId display_id);

const GuiDisplayParameters* gui_display_get_parameters(GuiDisplayId display_id);
