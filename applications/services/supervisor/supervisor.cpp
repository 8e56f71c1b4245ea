/*
 * Watches over the device: it shows warnings for battery, intercom, JS and card faults, restarts
 * after some of them, and repairs the card when the user agrees. Callbacks from other services
 * arrive on foreign threads and are turned into posts to one event loop, so the counter and the
 * handlers need no locks. The constructor subscribes first, then asks for the current states, so
 * that nothing falls in between; only then does the loop run. A repair starts from the warning on
 * display when OK is pressed and always ends in a restart.
 */
#include "applications/services/supervisor/supervisor.h"

#include "applications/services/intercom/intercom.h"
#include "applications/services/js_runner/js_runner.h"
#include "applications/services/log_storage/log_storage.h"
#include "applications/services/matter/matter.h"
#include "applications/services/power/power.h"
#include "applications/services/supervisor/warning_screen.h"
#include "lib/storage/storage.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr char TAG[] = "Supervisor";

constexpr char kIntercomFailureLogPath[] = "/ext/intercom_failure_log.txt";
// Counted in ticks of the one-second timer below.
constexpr size_t kSecondsToPowerOff = 30;
/// A fault sooner after start would come again, and restarting on it would never end.
constexpr uint32_t kMinUptimeForRestartMs = 30'000;
/// For the last log lines to get out.
constexpr uint32_t kRestartDelayMs = 100;

/// Every callback only posts to the supervisor's own thread.
class Supervisor : vesk::Pinned {
public:
    Supervisor();
    void run() { event_loop_.run(); }

private:
    void on_power_event(PowerEventType type);
    void on_will_reboot();
    void start_countdown();
    void supervisor_timer_bat_critical_callback();
    void supervisor_handle_intercom_status(IntercomStatus status);
    void supervisor_handle_js_fatal(JsRunnerFatal code);
    void check_card();
    void on_ok_pressed();
    void supervisor_format_partition(const char* path);
    void supervisor_make_filesystem();
    void restart_or_warn(SupervisorWarningType warning);
    void restart();

    // Declared first, because the queue and the timer are built on it, and so destroyed last.
    vesk::EventLoop event_loop_;
    vesk::CallQueue calls_{event_loop_, 8};
    vesk::LoopTimer battery_critical_timer_{event_loop_, VeskEventLoopTimerTypePeriodic,
                                            [this] { supervisor_timer_bat_critical_callback(); }};
    // Seconds of the countdown already used up, from 0 to `kSecondsToPowerOff`.
    size_t battery_critical_counter_ = 0;

    const vesk::Record<Power> power_{"power"};
    const vesk::Record<Storage> storage_{"storage"};
    const vesk::Record<Intercom> intercom_{"intercom"};
    const vesk::Record<Matter> matter_{"matter"};
    const vesk::Record<JsRunner> js_runner_{RECORD_JS_RUNNER};
    // A flag, since the GUI thread must not wait for this one. Nor may keys pressed during a repair
    // fill the queue: the power thread would wait for room while this one waits for the restart.
    WarningScreen screen_{[this] { event_loop_.raise(1); }};

    // Last in the class, so these are destroyed first and no callback can reach a queue, screen or
    // record that is already gone.
    vesk::Subscription power_events_;
    vesk::Subscription matter_events_;
    vesk::Subscription js_events_;
    vesk::Subscription link_status_;
};

Supervisor::Supervisor() {
    // Receives the flag that the screen raises for OK. Its value carries nothing; what to do
    // follows from the warning on display.
    event_loop_.on_custom_event([this](uint32_t) { on_ok_pressed(); });
    power_events_ =
        vesk::subscribe<PowerEvent>(power_get_pubsub(power_.get()), [this](PowerEvent event) {
            // The filter relies on the order of the enum's values: an event added inside this
            // range gets posted, one outside it is ignored. It runs on the publisher's thread and
            // keeps unrelated events from taking up room in the queue.
            if (event.type >= PowerEventBatteryCriticalStart &&
                event.type <= PowerEventBatteryPresent) {
                calls_.post([=, this] { on_power_event(event.type); });
            }
        });
    matter_events_ =
        vesk::subscribe<MatterEvent>(matter_get_pubsub(matter_.get()), [this](MatterEvent event) {
            if (event.type == MatterEventTypeWillReboot) calls_.post([this] { on_will_reboot(); });
        });
    js_events_ = vesk::subscribe<JsRunnerFatal>(
        js_runner_get_fatal_pubsub(js_runner_.get()), [this](JsRunnerFatal code) {
            calls_.post([=, this] { supervisor_handle_js_fatal(code); });
        });
    link_status_ = vesk::observe<IntercomStatus>(
        intercom_get_state(intercom_.get()), [this](IntercomStatus status) {
            // Ordinary status changes are dropped here, before they take a place in the queue.
            if (intercom_status_is_error(status)) {
                calls_.post([=, this] { supervisor_handle_intercom_status(status); });
            }
        });

    // Whatever the power service announced while the records above were awaited has been missed.
    if (!power_is_battery_ready(power_.get())) {
        screen_.supervisor_update_warning(SupervisorWarningTypeBatteryNotReady, true);
    }
    // If the matching event has been posted as well, the countdown merely starts over once the
    // loop runs.
    if (power_get_battery_state(power_.get()) == PowerBatteryStateCritical) start_countdown();
    // A second report of the same fatal, had it come after the subscription, changes nothing.
    if (const auto fatal = js_runner_get_last_fatal(js_runner_.get())) {
        // Posted, not called, so a restart it may cause is decided in the running loop and not
        // halfway through the constructor.
        calls_.post([this, code = *fatal] { supervisor_handle_js_fatal(code); });
    }
    check_card();
}

void Supervisor::on_power_event(PowerEventType type) {
    switch (type) {
    case PowerEventBatteryCriticalStart: return start_countdown();
    case PowerEventBatteryCriticalStop:
        VESK_LOG_I(TAG, "Clearing battery critical warning");
        battery_critical_timer_.stop();
        return screen_.supervisor_update_warning(SupervisorWarningTypeBatteryCritical, false);
    case PowerEventBatteryNotPresent:
        VESK_LOG_I(TAG, "Battery not present warning received");
        return screen_.supervisor_update_warning(SupervisorWarningTypeBatteryNotReady, true);
    case PowerEventBatteryPresent:
        VESK_LOG_I(TAG, "Battery present event received");
        return screen_.supervisor_update_warning(SupervisorWarningTypeBatteryNotReady, false);
    default: return;
    }
}

void Supervisor::on_will_reboot() {
    VESK_LOG_I(TAG, "Will Reboot event received");
    screen_.supervisor_update_warning(SupervisorWarningTypeRebooting, true);
}

void Supervisor::start_countdown() {
    VESK_LOG_I(TAG, "Battery critical warning received");
    screen_.supervisor_update_warning(SupervisorWarningTypeBatteryCritical, true);
    // Calling this during a countdown begins it anew with the full 30 seconds.
    battery_critical_timer_.start(1000);
    battery_critical_counter_ = 0;
}

void Supervisor::supervisor_timer_bat_critical_callback() {
    // While another warning is on display the countdown stands still: the counter does not
    // advance, and the device is not switched off without the user seeing why.
    if (screen_.displayed() != SupervisorWarningTypeBatteryCritical) return;

    // The cap keeps the unsigned subtraction below from wrapping round if ticks go on after the
    // end. The first tick leaves 29 and shows "00:29"; the thirtieth leaves 0 and switches off.
    if (battery_critical_counter_ < kSecondsToPowerOff) ++battery_critical_counter_;
    const size_t left = kSecondsToPowerOff - battery_critical_counter_;
    screen_.set_auxiliary_text(
        vesk::format("Power off in %02zu:%02zu", left / 60, left % 60).c_str());
    if (left > 0) return;

    VESK_LOG_I(TAG, "Battery critical timeout reached");
    if (!power_off(power_.get())) {
        VESK_LOG_E(TAG, "Power off failed");
        // Without this, the next tick would find 0 seconds left again and retry every second. The
        // warning stays on display.
        battery_critical_timer_.stop();
    }
}

void Supervisor::supervisor_handle_intercom_status(IntercomStatus status) {
    VESK_LOG_E(TAG, "Intercom error received: 0x%X", status);
    // Fetched only when needed, unlike the records in the class. The log is written to the card
    // before anything below can restart the device and lose it.
    const vesk::Record<LogStorage> logs{"log_storage"};
    log_storage_dump(logs.get(), kIntercomFailureLogPath);
    log_storage_suspend_remote(logs.get());

    // A sync error only warns, however long the device has been running; other intercom errors may
    // restart it.
    if (status == IntercomStatusErrorSync) {
        screen_.supervisor_update_warning(SupervisorWarningTypeIntercomError, true);
    } else {
        restart_or_warn(SupervisorWarningTypeIntercomError);
    }
}

void Supervisor::supervisor_handle_js_fatal(JsRunnerFatal code) {
    VESK_LOG_E(TAG, "JS fatal event received with code %d", code);
    restart_or_warn(code == JsRunnerFatalOutOfMemory ? SupervisorWarningTypeJsOutOfMemory
                                                     : SupervisorWarningTypeJsError);
}

void Supervisor::check_card() {
    // A volume counts as present only if it is mounted. Since the service does not try the
    // external one when the backup fails, trouble with the backup at start shows up here as no
    // partitions at all.
    const bool has_backup = storage_sd_status(storage_.get(), "/bkp") == FSE_OK;
    const bool has_external = storage_sd_status(storage_.get(), "/ext") == FSE_OK;
    if (has_backup && has_external) {
        VESK_LOG_I(TAG, "All partitions are OK");
    } else if (has_external) {
        VESK_LOG_E(TAG, "Backup partition not found");
        screen_.supervisor_update_warning(SupervisorWarningTypeStorageNoBackup, true);
    } else if (has_backup) {
        VESK_LOG_E(TAG, "External partition not found");
        screen_.supervisor_update_warning(SupervisorWarningTypeStorageNoExternal, true);
    } else {
        VESK_LOG_E(TAG, "No partitions found");
        screen_.supervisor_update_warning(SupervisorWarningTypeStorageNoPartitions, true);
    }
}

void Supervisor::on_ok_pressed() {
    VESK_LOG_I(TAG, "OK pressed event received");
    const SupervisorWarningType warning = screen_.displayed();
    // Relies on the three storage warnings being neighbours in the enum, with `NoPartitions` first
    // and `NoExternal` last. With other warnings, or none, OK does nothing.
    if (warning < SupervisorWarningTypeStorageNoPartitions ||
        warning > SupervisorWarningTypeStorageNoExternal) {
        return;
    }
    // Must precede the repair, which blocks this thread, so that the user sees that something is
    // going on.
    screen_.show_only_text("Resetting device...\nPlease wait");
    if (warning == SupervisorWarningTypeStorageNoPartitions) {
        supervisor_make_filesystem();
    } else {
        // Only the missing volume is formatted; the other one keeps its data.
        supervisor_format_partition(warning == SupervisorWarningTypeStorageNoBackup ? "/bkp"
                                                                                    : "/ext");
    }
    // Reached even if the repair failed, which has only been logged by then. After the restart the
    // card is checked again, and a fault that persists brings its warning back.
    vesk_hal_nvm_reset();
    restart();
}

void Supervisor::supervisor_format_partition(const char* path) {
    VESK_LOG_I(TAG, "Formatting %s partition...", path);
    // Blocks until the storage thread has finished formatting.
    if (const FS_Error error = storage_sd_format(storage_.get(), path); error != FSE_OK) {
        VESK_LOG_E(TAG, "Failed to format %s partition: %s", path, storage_error_get_desc(error));
    } else {
        VESK_LOG_I(TAG, "Partition %s formatted successfully", path);
    }
}

void Supervisor::supervisor_make_filesystem() {
    VESK_LOG_I(TAG, "Creating filesystem...");
    // The service accepts no path but "/" for this, as the request concerns the whole card.
    if (const FS_Error error = storage_sd_make_filesystem(storage_.get(), "/"); error != FSE_OK) {
        VESK_LOG_E(TAG, "Failed to create filesystem: %s", storage_error_get_desc(error));
    } else {
        VESK_LOG_I(TAG, "Filesystem was successfully created");
    }
}

void Supervisor::restart_or_warn(SupervisorWarningType warning) {
    // With the debug flag set, the fault stays on display instead of vanishing in a restart. The
    // limit itself does not count as enough: at 30000 ticks the user is warned, at 30001 the
    // device restarts.
    if (!vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug) &&
        vesk_get_tick() > kMinUptimeForRestartMs) {
        restart();
    }
    // Also reached after `restart`, should that return, so the user is not left without a message.
    screen_.supervisor_update_warning(warning, true);
}

void Supervisor::restart() {
    VESK_LOG_I(TAG, "Rebooting...");
    vesk_delay_ms(kRestartDelayMs);
    power_reboot(power_.get(), PowerRebootNormal);
}

} // namespace

int32_t supervisor_start(void*) {
    // The object lives on the heap, not on this thread's stack. Its constructor completes all
    // subscriptions and first checks before `run` handles the first post.
    std::make_unique<Supervisor>()->run();
    return 0;
}
