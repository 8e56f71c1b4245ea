#include "applications/services/canvas/canvas_screen.h"

#include "applications/services/canvas/canvas_widgets.h"
#include "applications/services/input/input.h"
#include "applications/services/low_power/low_power.h"
#include "vesk_hal/rtc.h"

namespace {

/// The element that goes beyond the limit is still drawn, though its request is answered with an
/// error.
constexpr size_t kMaxElements = 100;

/// A timer counts milliseconds in 32 bits, so a long lifetime is served in stretches.
constexpr uint64_t kLongestTimerSeconds = 24 * 60 * 60;

/// What a client's pixels and texts must leave of the heap: a hundred full pictures do not fit.
/// It is more than the web server keeps back, so the request that clears them still gets through.
constexpr size_t kHeapReserve = 384 * 1024;
/// A picture that fills the back display, or the buffers of such an animation.
constexpr size_t kFileElementCost = 64 * 1024;

bool fits_in_memory(const CanvasElement& element) {
    size_t bytes = 0;
    if (const auto* raw = std::get_if<CanvasRawImage>(&element.content)) {
        bytes = raw->data.size();
    } else if (const auto* text = std::get_if<CanvasText>(&element.content)) {
        bytes = text->text_str.size();
    } else if (element.type() == CanvasElementTypeImage ||
               element.type() == CanvasElementTypeAnimPlayer) {
        bytes = kFileElementCost;
    }
    return bytes == 0 || bytes + kHeapReserve <= memmgr_heap_get_max_free_block();
}

/// As large as the room that apps have, which leaves the status bar free.
Widget* container_alloc(Gui* gui, GuiDisplayId display) {
    Widget* app_area = gui_get_root(gui, GuiLayerIdMain, display);
    const int32_t width = widget_get_width(app_area);
    const int32_t height = widget_get_height(app_area);

    Widget* container = widget_alloc(gui_get_root(gui, GuiLayerIdTop, display));
    container->set_background(gfx::black);
    widget_set_size(container, width, height);
    widget_set_max_size(container, width, height);
    return container;
}

} // namespace

std::optional<uint64_t> canvas_element_lifetime(const CanvasElement& element) {
    if (element.display_until <= 0) {
        return element.timeout > 0 ? std::optional<uint64_t>{element.timeout} : std::nullopt;
    }
    vesk_check(element.timeout == 0);
    const auto until = static_cast<uint64_t>(element.display_until);
    return until - std::min(until, vesk_hal_rtc_get_timestamp());
}

CanvasScreen::CanvasScreen(vesk::EventLoop& loop, LowPower* low_power, Callbacks callbacks)
    : loop_{loop}, low_power_{low_power}, callbacks_{std::move(callbacks)} {
    low_power_lock(low_power_);

    const GuiLock lock;
    gui_layer_add_input_callback(gui_get_layer(gui_.get(), GuiLayerIdSystem),
                                 canvas_srv_input_callback, this);
    for (const GuiDisplayId display : {GuiDisplayIdFront, GuiDisplayIdBack}) {
        containers_[display].reset(container_alloc(gui_.get(), display));
    }
    display_mirror_ = mirror_card_alloc(containers_[GuiDisplayIdBack].get());
    mirror_card_set_header_text(display_mirror_, "ACTIVE");
    mirror_card_set_show_footer(display_mirror_, false);
    widget_set_align(display_mirror_, AlignCenter);
    widget_set_margin(display_mirror_, 0, 0, 2, 2);
    widget_set_visible(display_mirror_, false);
}

CanvasScreen::~CanvasScreen() {
    {
        const GuiLock lock;
        gui_layer_remove_input_callback(gui_get_layer(gui_.get(), GuiLayerIdSystem),
                                        canvas_srv_input_callback);
        widgets_.clear();
        containers_ = {};
    }
    low_power_unlock(low_power_);
}

CanvasResult CanvasScreen::canvas_update_all(const std::vector<CanvasElement>& elements) {
    const GuiLock lock; // for the whole draw, so that no frame shows half of it
    CanvasResult result = CanvasResultOk;
    for (const CanvasElement& element : elements) {
        result = canvas_element_update(element);
        if (result == CanvasResultOk && widgets_.size() > kMaxElements) {
            result = CanvasResultTooManyElements;
        }
        if (result != CanvasResultOk) break;
    }
    canvas_reorder_elements();
    canvas_check_back_screen_empty();
    return result;
}

CanvasResult CanvasScreen::canvas_element_destroy_multi(const std::vector<std::string>& ids) {
    const auto exists = [this](const std::string& id) { return find(id) != widgets_.end(); };
    if (!std::all_of(ids.begin(), ids.end(), exists)) return CanvasResultNonexistentElementId;
    const GuiLock lock;
    widgets_.remove_if([&ids](const CanvasWidget& entry) {
        return std::find(ids.begin(), ids.end(), entry.id) != ids.end();
    });
    canvas_check_back_screen_empty();
    return CanvasResultOk;
}

bool CanvasScreen::canvas_srv_input_callback(const InputEvent* event, void* context) {
    const bool is_switch = event->key >= InputKeyKelmo && event->key <= InputKeySettings;
    if (event->type == InputTypeShort && (event->key == InputKeyBack || is_switch)) {
        static_cast<CanvasScreen*>(context)->callbacks_.exit_requested();
    }
    return true;
}

CanvasScreen::Entry CanvasScreen::find(std::string_view id) {
    return std::find_if(widgets_.begin(), widgets_.end(),
                        [id](const CanvasWidget& entry) { return entry.id == id; });
}

CanvasResult CanvasScreen::canvas_element_update(const CanvasElement& element) {
    vesk_check(element.display < GuiDisplayIdMax);
    Entry entry = find(element.id);
    const bool exists = entry != widgets_.end();
    if (exists && (entry->type != element.type() || entry->display != element.display)) {
        return CanvasResultBadParameters;
    }

    const std::optional<uint64_t> lifetime = canvas_element_lifetime(element);
    if (lifetime == 0U) {
        if (exists) widgets_.erase(entry);
        return CanvasResultOk;
    }

    if ((!exists && widgets_.size() > kMaxElements) || !fits_in_memory(element)) {
        return CanvasResultTooManyElements;
    }
    if (!exists) {
        entry = widgets_.emplace(widgets_.end());
        entry->id = element.id;
        entry->type = element.type();
        entry->display = element.display;
        entry->widget.reset(canvas_widget_alloc(containers_[element.display].get(), entry->type));
    }
    entry->z_index = element.z_index;
    canvas_widget_update(entry->widget.get(), element);
    set_lifetime(entry, lifetime);
    return CanvasResultOk;
}

// The timer is made anew, because restarting one does not hold back an expiry that is already due.
void CanvasScreen::set_lifetime(Entry entry, std::optional<uint64_t> seconds) {
    entry->timeout_timer.reset();
    if (seconds) {
        entry->seconds_left = *seconds;
        entry->timeout_timer.emplace(loop_, VeskEventLoopTimerTypeOnce,
                                     [this, entry] { run_timer(entry); });
        run_timer(entry);
    }
}

void CanvasScreen::run_timer(Entry entry) {
    if (const uint64_t stretch = std::min(entry->seconds_left, kLongestTimerSeconds); stretch > 0) {
        entry->seconds_left -= stretch;
        entry->timeout_timer->start(static_cast<uint32_t>(stretch * 1000));
    } else {
        canvas_element_timeout(entry);
    }
}

void CanvasScreen::canvas_element_timeout(Entry entry) {
    widgets_.erase(entry);
    canvas_check_back_screen_empty();
    const auto notify = callbacks_.element_expired; // a copy, which outlives the screen
    notify();
}

void CanvasScreen::canvas_reorder_elements() {
    const auto compare_z_index = [](const CanvasWidget& left, const CanvasWidget& right) {
        return left.z_index < right.z_index;
    };
    // New widgets join the list and their container at the top, so the two agree until now.
    if (!std::is_sorted(widgets_.begin(), widgets_.end(), compare_z_index)) {
        widgets_.sort(compare_z_index);
        for (const CanvasWidget& entry : widgets_) widget_move_to_foreground(entry.widget.get());
    }
}

void CanvasScreen::canvas_check_back_screen_empty() {
    const auto is_on_back = [](const CanvasWidget& entry) {
        return entry.display == GuiDisplayIdBack;
    };
    const GuiLock lock;
    widget_set_visible(display_mirror_, std::none_of(widgets_.begin(), widgets_.end(), is_on_back));
}
