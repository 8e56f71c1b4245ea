/// The canvas service's screen, which exists while it has elements: black on the Top layer of both
/// displays, the elements and their timers, and a mirror of the front where the back has none. It
/// keeps the device awake and swallows all keys. Service thread only; takes the GUI lock itself.
#pragma once

#include "applications/services/canvas/canvas.h"
#include "applications/services/gui/modules/mirror_card.h"
#include "applications/services/gui/modules/widget_ptr.h"
#include "lib/vesk/vesk.h"

#include <list>

struct LowPower;

/// Seconds from now, 0 for an element that has expired, nothing for one that stays.
std::optional<uint64_t> canvas_element_lifetime(const CanvasElement& element);

class CanvasScreen : vesk::Pinned {
public:
    struct Callbacks {
        /// On the service's thread, when a timer has removed an element. May destroy the screen.
        std::function<void()> element_expired;
        /// On the GUI thread, under its lock, when the user wants the screen gone.
        std::function<void()> exit_requested;
    };

    CanvasScreen(vesk::EventLoop& loop, LowPower* low_power, Callbacks callbacks);
    ~CanvasScreen();

    bool empty() const { return widgets_.empty(); }
    CanvasResult canvas_update_all(const std::vector<CanvasElement>& elements);
    /// All or none.
    CanvasResult canvas_element_destroy_multi(const std::vector<std::string>& ids);
    void remove_all() { widgets_.clear(); }

private:
    struct CanvasWidget {
        std::string id;
        CanvasElementType type;
        GuiDisplayId display;
        WidgetPtr<> widget;
        int32_t z_index = 0;
        uint64_t seconds_left = 0; ///< after the running timer
        std::optional<vesk::LoopTimer> timeout_timer;
    };
    using Entry = std::list<CanvasWidget>::iterator;

    static bool canvas_srv_input_callback(const InputEvent* event, void* context);

    Entry find(std::string_view id);
    CanvasResult canvas_element_update(const CanvasElement& element);
    void set_lifetime(Entry entry, std::optional<uint64_t> seconds);
    void run_timer(Entry entry);
    void canvas_element_timeout(Entry entry);
    void canvas_reorder_elements();
    void canvas_check_back_screen_empty();

    vesk::EventLoop& loop_;
    LowPower* const low_power_;
    const Callbacks callbacks_;
    vesk::Record<Gui> gui_{RECORD_GUI};
    std::array<WidgetPtr<>, GuiDisplayIdMax> containers_;
    MirrorCard* display_mirror_ = nullptr;
    std::list<CanvasWidget> widgets_; ///< from the bottom to the top
};
