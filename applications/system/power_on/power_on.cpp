/*
 * Waits at start-up for the exit signal, with a "Starting..." screen if that takes long, and then
 * shows the welcome unless a marker file says it was done before. The signal hook and the input
 * callback merely set flags; run() waits for them in turn. A key press creates the marker, while a
 * welcome that nobody answers switches the device off.
 */
#include "applications/system/power_on/power_on.h"

#include "applications/app_frame/views.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/power/power.h"
#include "lib/storage/scoped_file.h"

namespace {

constexpr char TAG[] = "PowerOn";

constexpr char kDonePath[] = "/data/done.txt";
constexpr const char* kWelcomePaths[GuiDisplayIdMax] = {
    "/assets/animations//front_power_on_72x16.anim",
    "/assets/animations//back_power_on_148x80.anim",
};

/// A start-up shorter than this needs no message.
constexpr uint32_t kQuietStartMs = 500;
/// A device that was switched on in its box does not run its battery down.
constexpr uint32_t kUnattendedMs = 15 * 60'000;

constexpr uint32_t kFlagExit = 1;
constexpr uint32_t kFlagKey = 2;

/// Does without the app frame, which would end it on the first exit signal.
class PowerOnApp : vesk::Pinned {
public:
    void run() {
        // A signal after 300 ms skips the message. After 500 ms without one, the screen appears
        // and the second wait has no time limit.
        if (!flags_.wait(kFlagExit, VeskFlagWaitAny, kQuietStartMs)) {
            show_starting();
            flags_.wait(kFlagExit);
        }
        if (!storage_file_exists(storage_.get(), kDonePath)) welcome();
    }

private:
    static bool on_signal(uint32_t signal, void*, void* context) {
        // Claims the exit signal alone and reports others as not handled.
        if (signal == VeskSignalExit) static_cast<PowerOnApp*>(context)->flags_.set(kFlagExit);
        return signal == VeskSignalExit;
    }

    static bool on_input(const InputEvent* event, void* context) {
        // Relies on the order of the key enum: keys listed before InputKeyOk do not count as an
        // answer, nor do long presses.
        const bool is_answer = event->type == InputTypeShort && event->key >= InputKeyOk;
        if (is_answer) static_cast<PowerOnApp*>(context)->flags_.set(kFlagKey);
        return is_answer;
    }

    Widget* root(GuiDisplayId display) const {
        return gui_get_root(gui_.get(), GuiLayerIdMain, display);
    }

    void show_starting() {
        const GuiLock lock;
        for (const GuiDisplayId display : {GuiDisplayIdFront, GuiDisplayIdBack}) {
            StatusView* view = status_view_alloc(root(display));
            status_view_set_icon(
                view, display == GuiDisplayIdFront ? kSpinnerIcon.front : kSpinnerIcon.back, true);
            status_view_set_primary_text(view, "Starting...");
            views_[display].reset(view);
        }
    }

    void show_welcome() {
        const GuiLock lock;
        for (const GuiDisplayId display : {GuiDisplayIdFront, GuiDisplayIdBack}) {
            AnimPlayer* player = anim_player_alloc(root(display));
            anim_player_set_source(player, kWelcomePaths[display]);
            anim_player_set_section(player, AnimFilePlayFlagFinishCurrent | AnimFilePlayFlagLoop,
                                    "loop");
            // Replaces the "Starting..." view, if there is one, after the new player has been
            // created.
            views_[display].reset(player);
        }
    }

    bool wait_for_key() {
        GuiLayer* layer = gui_get_layer(gui_.get(), GuiLayerIdMain);
        {
            const GuiLock lock;
            gui_layer_add_input_callback(layer, on_input, this);
            show_welcome();
        }
        VESK_LOG_I(TAG, "Waiting for the first key");
        // The time runs from the creation of this object, not from the welcome: after 2 minutes of
        // starting, 13 are left. The GUI lock is not held during the wait.
        const bool is_pressed = flags_.wait(kFlagKey, VeskFlagWaitAny, unattended_.remaining());
        const GuiLock lock;
        gui_layer_remove_input_callback(layer, on_input);
        return is_pressed;
    }

    void welcome() {
        if (!wait_for_key()) {
            // No marker is written on this path, so the next start shows the welcome again. The
            // same holds when writing the marker fails.
            power_off(power_.get());
        } else if (storage_write_file(storage_.get(), kDonePath, "") != FSE_OK) {
            VESK_LOG_W(TAG, "Failed to create file");
        }
    }

    // Declared before the hook that sets it, so it exists before the first signal and outlasts the
    // hook. views_ comes last and is destroyed first, while the GUI record is still held.
    vesk::EventFlag flags_;
    const SignalHook signal_hook_{on_signal, this};
    const vesk::Deadline unattended_{kUnattendedMs};
    vesk::Record<Gui> gui_{RECORD_GUI};
    vesk::Record<Power> power_{"power"};
    vesk::Record<Storage> storage_{"storage"};
    std::array<WidgetPtr<>, GuiDisplayIdMax> views_;
};

} // namespace

int32_t power_on_app(void*) {
    PowerOnApp{}.run();
    return 0;
}
