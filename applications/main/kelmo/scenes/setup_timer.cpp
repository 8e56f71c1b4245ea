/// The mode and the times of the app's profile. They are saved when the scene is left.
#include "applications/main/kelmo/kelmo_i.h"
#include "vesk_hal/nvm.h"

namespace {

// Drops any part of a minute: 90'000 ms gives 1. The way back in `edited()` multiplies by 60'000,
// so stored times become whole minutes.
constexpr int32_t minutes(uint32_t time_ms) {
    return static_cast<int32_t>(time_ms / 60'000);
}

// The service does not check a preset, so these ranges are what keeps the profile valid.
constexpr SettingsList::Range kTimeRange{5, minutes(kKelmoTimerSimpleMaxMs), 5};
constexpr SettingsList::Range kIntervalRange{minutes(kKelmoTimerIntervalMinMs),
                                             minutes(kKelmoTimerIntervalMaxMs), 5};
constexpr SettingsList::Range kCyclesRange{kKelmoTimerCyclesMin, kKelmoTimerCyclesMax, 1};

// Twenty minutes, used when the mode is switched and not when a stored profile is loaded.
constexpr KelmoTimerSimpleConfig kDefaultSimple{20 * 60'000};

// Reads the front row only. The cast relies on the row's range having no negative values.
uint32_t value_of(Both<VarItem> item) {
    return static_cast<uint32_t>(var_item_get_value(item.front));
}

class KelmoSceneSetupTimer : public KelmoScene {
public:
    explicit KelmoSceneSetupTimer(KelmoApp& app) : KelmoScene{app} {
        const KelmoTimerPreset preset = kelmo_get_timer_preset(app);
        const std::span<const char* const> mode_names = kelmo_timer_get_mode_names();
        // For the rows whose changes need no reaction: their values are read from the widgets when
        // the scene is left.
        const auto unheeded = [](int32_t) {};

        const GuiLock lock;
        SettingsList list{*this};
        list.add_selector("Mode", {mode_names.begin(), mode_names.end()}, preset.timer_config.mode,
                          [this](int32_t mode) { change_mode(static_cast<KelmoTimerMode>(mode)); });
        // The zeros here and below are placeholders that `show()` replaces at the end of the
        // constructor.
        time_ = list.add_timebox("Time", kTimeRange, 0, unheeded);
        work_ = list.add_timebox("Work", kIntervalRange, 0, unheeded);
        rest_ = list.add_timebox("Rest", kIntervalRange, 0, unheeded);
        cycles_ = list.add_spinbox("Cycles", nullptr, kCyclesRange, 0, unheeded);
        autostart_ = list.add_switch("Autostart", false, unheeded);
        show_work_only_ = list.add_switch("Show work\nphase only",
                                          preset.app_config.is_show_work_only_enabled, unheeded);
        demo_ = list.add_switch("Demo mode", preset.is_demo_mode_enabled, unheeded);
        // Without the debug flag the row is hidden but still exists, so `edited()` writes back the
        // value it was loaded with.
        demo_.each(widget_set_visible, vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug));
        // Comes last because it sets values and visibility on rows that must all exist by then.
        show(preset.timer_config);
    }

    // Skipped when a timer is about to be shown, as the edits belong to the profile that was open
    // before it.
    ~KelmoSceneSetupTimer() override {
        if (!app.show_timer_requested) {
            kelmo_set_timer_preset(app, edited(kelmo_get_timer_preset(app)));
        }
    }

private:
    void change_mode(KelmoTimerMode mode) {
        if (mode != mode_) { // the row also reports when its editing ends
            // A new mode starts from the defaults, so going from a simple timer of 45 minutes to
            // intervals and back gives 20 minutes, not 45.
            show({mode, kDefaultSimple, kKelmoTimerDefaultIntervals});
        }
    }

    void show(const KelmoTimerConfig& config) {
        // The constructor calls this with the lock already held, so it counts on `GuiLock` being
        // re-entrant.
        const GuiLock lock;
        mode_ = config.mode;
        time_.each(var_item_set_value, minutes(config.simple.total_time_ms));
        work_.each(var_item_set_value, minutes(config.interval.work_time_ms));
        rest_.each(var_item_set_value, minutes(config.interval.rest_time_ms));
        cycles_.each(var_item_set_value, static_cast<int32_t>(config.interval.cycles_count));
        autostart_.each(var_item_set_value, config.interval.is_autostart_enabled);

        // A mode that is neither simple nor interval hides the time rows of both.
        time_.each(widget_set_visible, mode_ == KelmoTimerModeSimple);
        for (const Both<VarItem>& item : {work_, rest_, cycles_, autostart_}) {
            item.each(widget_set_visible, mode_ == KelmoTimerModeInterval);
        }
    }

    // Takes a copy of the stored preset and replaces only what this page edits; the theme, for
    // one, passes through untouched.
    KelmoTimerPreset edited(KelmoTimerPreset preset) const {
        const GuiLock lock;
        // Starting from a fresh config keeps the times of an unselected mode out of the profile.
        // The branches then fill in the chosen one: 25 in the work row becomes 1'500'000 ms.
        preset.timer_config = {.mode = mode_};
        if (mode_ == KelmoTimerModeSimple) {
            preset.timer_config.simple = {value_of(time_) * 60'000};
        } else if (mode_ == KelmoTimerModeInterval) {
            preset.timer_config.interval = {value_of(work_) * 60'000, value_of(rest_) * 60'000,
                                            value_of(cycles_), value_of(autostart_) != 0};
        }
        preset.app_config.is_show_work_only_enabled = value_of(show_work_only_) != 0;
        preset.is_demo_mode_enabled = value_of(demo_) != 0;
        return preset;
    }

    // Holds no real mode until `show()` sets it from the preset.
    KelmoTimerMode mode_ = KelmoTimerModeMax;
    Both<VarItem> time_, work_, rest_, cycles_, autostart_, show_work_only_, demo_;
};

} // namespace

const Scene kelmo_scene_setup_timer = make_scene<KelmoSceneSetupTimer>();
