/*
 * Asks for confirmation, then resets the device through the updater, or sends the user to charge
 * it first. The battery is looked at twice: once on confirming, and again when the reset scene
 * tries to open its updater session, since it may have dropped in between. The reset scene does
 * its work in its constructor, which keeps trying for as long as the updater is busy.
 */
#include "applications/services/factory_reset/factory_reset.h"
#include "applications/settings/settings_frame/low_battery_scene.h"
#include "applications/settings/system_settings/system_settings_i.h"

namespace system_settings {
namespace {

constexpr uint32_t kBusyRetryMs = 5000;

/// Compiled in, because the card has just been wiped.
constexpr StatusIcon kBuiltinErrorIcon{&I_error_front_8x8, &I_error_back_11x11};

class ConfirmScene : public AppScene<SystemSettings> {
public:
    explicit ConfirmScene(SystemSettings& app) : AppScene{app} {
        const GuiLock lock;
        const Both<Dialog> dialogs =
            show_dialog(*this, {.text = "Reset\ndevice?",
                                .back_text = "Reset the device? All user\ndata will be erased",
                                .confirm = "Reset",
                                .is_destructive = true,
                                .focus_cancel = true,
                                .on_confirm = [this] { confirm(); }});
        dialog_set_icon(dialogs.front, kErrorIcon.front);
    }

private:
    void confirm() {
        const vesk::Record<Updater> updater{"updater"};
        const bool is_low = updater_get_allowance_status(updater.get()) == UpdaterStatusBatteryLow;
        // Only a low battery is told apart here; a busy updater is left to the reset scene, which
        // waits for it.
        app.next_scene(is_low ? SceneIdLowBattery : SceneIdFactoryReset);
    }
};

/// Holds the app's thread on purpose: neither a key nor the mode switch calls the reset off.
class ResetScene : public AppScene<SystemSettings> {
public:
    explicit ResetScene(SystemSettings& app) : AppScene{app} {
        while (!try_reset()) vesk_delay_ms(kBusyRetryMs);
    }

    bool on_back() override {
        // Skips the confirmation and goes to the main menu after a failure; until then Back does
        // nothing.
        if (has_failed_) app.return_to_scene(SceneIdMain);
        return true;
    }

private:
    /// False while someone else holds the updater.
    bool try_reset() {
        // Local to one try, so it ends before the wait for the next one.
        const UpdaterSession session{updater_.get()};
        if (session) {
            vesk_delay_ms(kRestartNoticeMs);
            has_failed_ = !factory_reset_perform(updater_.get(), false);
        } else if (session.status() == UpdaterStatusBatteryLow) {
            app.replace_scene(SceneIdLowBattery);
        }
        if (has_failed_) {
            update_status(views_, kBuiltinErrorIcon,
                          {"Reset failed", "Factory reset failed", "Install a firmware update"});
        }
        // Only a busy updater asks for another try. A failed reset and a low battery both end the
        // loop.
        return session.status() != UpdaterStatusBusy;
    }

    vesk::Record<Updater> updater_{"updater"};
    // Built before the constructor's body runs, so the spinner is set up before the loop blocks
    // the thread.
    const Both<StatusView> views_ = show_status(*this, kSpinnerIcon, kRestartingText);
    bool has_failed_ = false;
};

struct ChargeScene : LowBatteryScene {
    // The 40 is only text. The decision rests on UpdaterStatusBatteryLow, so the two have to
    // agree.
    explicit ChargeScene(App& app)
        : LowBatteryScene{
              app,
              {"Charging to 40%\nto continue", "Battery charging...", "You can continue at 40%"}} {}
};

} // namespace

constexpr Scene system_settings_scene_factory_reset_confirm = make_scene<ConfirmScene>();
constexpr Scene system_settings_scene_factory_reset = make_scene<ResetScene>();
constexpr Scene system_settings_internal_scene_low_battery = make_scene<ChargeScene>();

} // namespace system_settings
