/// The warnings, and the full-screen views that show the most important one above everything else.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>

#include "applications/services/gui/modules/status_view.h"
#include "applications/services/gui/modules/widget_ptr.h"
#include "applications/services/low_power/low_power.h"
#include "lib/vesk/vesk.h"

/// The most important comes first.
enum SupervisorWarningType : uint8_t {
    SupervisorWarningTypeBatteryNotReady,
    SupervisorWarningTypeBatteryCritical,
    SupervisorWarningTypeRebooting,
    SupervisorWarningTypeStorageNoPartitions,
    SupervisorWarningTypeStorageNoBackup,
    SupervisorWarningTypeStorageNoExternal,
    SupervisorWarningTypeJsError,
    SupervisorWarningTypeJsOutOfMemory,
    SupervisorWarningTypeIntercomError,
    SupervisorWarningTypesCount,
};

/// For one thread; it takes the GUI lock itself. While a warning is active it keeps the device
/// awake and, except for the battery countdown, keeps the keys from the apps.
class WarningScreen : vesk::Pinned {
public:
    /// `on_ok` runs on the GUI thread when a warning that offers an action is confirmed.
    explicit WarningScreen(std::function<void()> on_ok);
    ~WarningScreen();

    void supervisor_update_warning(SupervisorWarningType type, bool is_active);
    /// `SupervisorWarningTypesCount` when there is none.
    SupervisorWarningType displayed() const { return displayed_; }

    /// Both last until the next change of warnings.
    void set_auxiliary_text(const char* text);
    void show_only_text(const char* text);

private:
    static bool supervisor_input(const InputEvent* event, void* self);

    std::function<void()> on_ok_;
    const vesk::Record<Gui> gui_{"gui"};
    const vesk::Record<LowPower> low_power_{"low_power"};
    std::array<WidgetPtr<StatusView>, GuiDisplayIdMax> status_views_;
    uint32_t active_warnings_ = 0; ///< A bit for each type.
    std::atomic<SupervisorWarningType> displayed_ = SupervisorWarningTypesCount;
};
