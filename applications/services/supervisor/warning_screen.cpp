/*
 * Keeps a bit mask of active warnings and shows the one with the lowest enum value on both
 * displays, using a constant table of texts, icons and key rules. Each change of the mask picks
 * the table row again, redraws both views and stores the row in `displayed_`, which the input
 * callback reads to decide what a key does. The first active warning takes a low-power lock and
 * the end of the last one releases it. The table has one row more than there are warnings, so
 * "none" needs no special case.
 */
#include "applications/services/supervisor/warning_screen.h"

#include <bit>

#include "applications/services/input/input.h"

// Joins adjacent string literals, so `name` has to be a literal itself.
#define SHARED_ASSET(name) "/ext/apps_assets/shared/" name

namespace {

struct SupervisorUiPreset {
    // Null hides the whole view, whatever the other fields hold.
    const char* primary_text = nullptr;
    const char* auxiliary_text = nullptr;
    ImageSource icon{};
};

struct SupervisorWarning {
    // Indexed by GuiDisplayId: the front display's preset first, then the back display's.
    SupervisorUiPreset ui_presets[GuiDisplayIdMax]{};
    bool has_ok_action = false;
    bool do_lock_input = true;
};

constexpr char kErrorFront[] = SHARED_ASSET("images/error_front_8x8.image");
constexpr char kErrorBack[] = SHARED_ASSET("images/error_back_11x11.image");
constexpr char kHowToRestart[] = "To restart device, hold\nBACK + START buttons";

// The three storage warnings differ only in their icons. Two of them use images linked into the
// firmware, which can be drawn without reading anything under /ext.
constexpr SupervisorWarning storage_warning(ImageSource front_icon, ImageSource back_icon) {
    return {.ui_presets = {{"Storage error\nOK = reset device", nullptr, front_icon},
                           {"Storage error,\npress OK to reset device", nullptr, back_icon}},
            .has_ok_action = true};
}

/// By `SupervisorWarningType`; the last row stands for no warning.
constexpr SupervisorWarning supervisor_warnings[SupervisorWarningTypesCount + 1] = {
    {{{"Battery issue,\ncontact support", nullptr,
       SHARED_ASSET("images/missing_battery_front_8x8.image")},
      {"Battery issue", "Please contact support", kErrorBack}}},
    {.ui_presets = {{"Connect charger", "Power off in 00:30",
                     SHARED_ASSET("images/low_battery_front_8x8.image")},
                    {"Connect charger", "Power off in 00:30", kErrorBack}},
     .do_lock_input = false},
    {{{"Restarting device", nullptr, SHARED_ASSET("animations/spinner_front_8x8.anim")},
      {"Restarting device", nullptr, SHARED_ASSET("animations/spinner_back_16x16.anim")}}},
    storage_warning(&I_error_front_8x8, &I_error_back_11x11),
    storage_warning(kErrorFront, kErrorBack),
    storage_warning(&I_error_front_8x8, &I_error_back_11x11),
    {{{"JS fatal error,\nrestart device", nullptr, kErrorFront},
      {"JavaScript error", kHowToRestart, kErrorBack}}},
    {{{"JS heap overflow\nRestart device", nullptr, kErrorFront},
      {"JavaScript heap overflow", kHowToRestart, kErrorBack}}},
    {{{"System error,\nrestart device", nullptr, kErrorFront},
      {"System error", kHowToRestart, kErrorBack}}},
    {.do_lock_input = false},
};

/// The status bar's column.
constexpr int32_t kBackPaddingRight = 12;

// Sets every part of the view, so nothing from the previous warning stays behind. The row for no
// warning has a null primary text and thereby hides the view.
void show(StatusView* view, const SupervisorUiPreset& preset) {
    status_view_set_primary_text(view, preset.primary_text);
    status_view_set_auxiliary_text(view, preset.auxiliary_text);
    status_view_set_icon(view, preset.icon, preset.icon.is_animation());
    widget_set_visible(view, preset.primary_text != nullptr);
}

} // namespace

// The GUI lock is held throughout, so the callback and both views appear to the GUI as one change.
// The views start hidden, with an opaque background that covers the layers below once they are
// shown.
WarningScreen::WarningScreen(std::function<void()> on_ok) : on_ok_{std::move(on_ok)} {
    const GuiLock lock;
    gui_layer_add_input_callback(gui_get_layer(gui_.get(), GuiLayerIdSystem), supervisor_input,
                                 this);
    for (const GuiDisplayId display : {GuiDisplayIdFront, GuiDisplayIdBack}) {
        StatusView* view = status_view_alloc(gui_get_root(gui_.get(), GuiLayerIdSystem, display));
        widget_set_visible(view, false);
        widget_set_background_color(view, Color{.a = 0xFF});
        status_views_[display].reset(view);
    }
    widget_set_padding(status_views_[GuiDisplayIdBack].get(), 0, kBackPaddingRight, 0, 0);
}

// The callback holds a plain pointer to this object, so it is removed here, before the members it
// uses are destroyed.
WarningScreen::~WarningScreen() {
    const GuiLock lock;
    gui_layer_remove_input_callback(gui_get_layer(gui_.get(), GuiLayerIdSystem), supervisor_input);
}

// Sets or clears the type's bit, then shows the lowest bit that is set. With types 1 and 8 active
// the mask is 0x102 and row 1 is shown; when type 1 ends, the mask is 0x100 and row 8 takes over.
void WarningScreen::supervisor_update_warning(SupervisorWarningType type, bool is_active) {
    vesk_check(type < SupervisorWarningTypesCount);
    const uint32_t before = active_warnings_;
    active_warnings_ = is_active ? before | 1U << type : before & ~(1U << type);
    // Only the steps from empty to non-empty and back touch the low-power lock, so reporting the
    // same state twice does not unbalance it.
    if (!before && active_warnings_) low_power_lock(low_power_.get());
    if (before && !active_warnings_) low_power_unlock(low_power_.get());

    // The extra bit 9 lies above all real types. It makes an empty mask give 9, the row for no
    // warning, where countr_zero(0) would give 32 and index past the table.
    const auto topmost = static_cast<SupervisorWarningType>(
        std::countr_zero(active_warnings_ | 1U << SupervisorWarningTypesCount));
    const GuiLock lock;
    for (size_t display = 0; display < GuiDisplayIdMax; ++display) {
        // Redraws even when the topmost warning is the same as before, which replaces a text set
        // by set_auxiliary_text() or show_only_text() with the table's own.
        show(status_views_[display].get(), supervisor_warnings[topmost].ui_presets[display]);
    }
    displayed_ = topmost;
}

void WarningScreen::set_auxiliary_text(const char* text) {
    const GuiLock lock;
    for (const auto& view : status_views_) status_view_set_auxiliary_text(view.get(), text);
}

// Clears the auxiliary text and the icon too, as the preset leaves them at their defaults. The
// mask and `displayed_` stay as they are, so the keys keep following the current warning.
void WarningScreen::show_only_text(const char* text) {
    const GuiLock lock;
    for (const auto& view : status_views_) show(view.get(), {.primary_text = text});
}

bool WarningScreen::supervisor_input(const InputEvent* event, void* context) {
    const auto* const self = static_cast<WarningScreen*>(context);
    const SupervisorWarning& warning = supervisor_warnings[self->displayed()];
    // Reacts to the press alone, so the other events of the same keystroke do not run the action
    // again.
    if (warning.has_ok_action && event->type == InputTypePress &&
        (event->key == InputKeyOk || event->key == InputKeyStart)) {
        self->on_ok_();
    }
    // True consumes the event, so the layers below do not get it. The battery countdown and the
    // row for no warning let it through.
    return warning.do_lock_input;
}
