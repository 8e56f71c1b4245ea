/*
 * Keeps one brightness for the displays and the status lights, taken from the manual setting or
 * the light sensor, and lets single modules be overridden. The public functions check their
 * arguments and post a call; the `do_` methods then run one at a time on the loop's thread, as do
 * the sensor's updates. That thread therefore owns the fields, and no lock guards them. A change
 * is applied to the hardware, and a new mode or setting is also saved and published.
 */
#include "applications/services/brightness_control/brightness_control.h"

#include "applications/services/brightness_control/brightness_conv.h"
#include "lib/setting_provider/settings_file.h"
#include "lib/vesk/vesk.h"

#include <array>
#include <optional>

namespace {

constexpr char TAG[] = "BrightCtrl";
constexpr uint32_t kQueueDepth = 4;
/// A level that finds no room is lost; the sensor reports again a second later.
constexpr VeskWait kLightUpdateWait = 10;

struct BrightnessSettings {
    BrightnessControlBrightnessMode mode;
    int brightness;
};

bool brightness_is_valid(int value) {
    return value <= 100;
}

// Without a stored value the mode is automatic and the manual setting 50. The names stand in the
// order of the enum: automatic is 0, manual 1.
SettingsFile<BrightnessSettings> brightness_v1_settings_root() {
    static constexpr const char* kModeNames[]{"auto", "manual"};
    return {"/data/config.json",
            1,
            {
                setting::enumeration("mode", &BrightnessSettings::mode,
                                     BrightnessControlBrightnessModeAuto, kModeNames),
                setting::integer("brightness", &BrightnessSettings::brightness, 50,
                                 brightness_is_valid),
            }};
}

} // namespace

struct BrightnessControl {
    BrightnessControl() {
        // Subscribing comes before reading. A change in between is then queued rather than missed,
        // and if the read has already seen it, `do_process_light_sensor` drops the repeat.
        VeskState* light = light_sensor_get_state(light_sensor.get());
        light_subscription = vesk::observe<LightSensorState>(
            light,
            [this](const LightSensorState& measured) {
                // The level is copied into the call, which runs later on the loop's thread; calls
                // posted during construction wait until the loop runs.
                calls.post([this, level = measured.level] { do_process_light_sensor(level); },
                           kLightUpdateWait);
            },
            vesk::Observe::ChangesOnly);
        last_light_sensor_level = vesk::value_of<LightSensorState>(light).level;

        const BrightnessSettings settings = brightness_v1_settings_root().load();
        mode = settings.mode;
        manual_brightness = brightness_conv_int_to_user_clamped(settings.brightness);
        update_state();
        apply_brightness();
    }

    void do_set_auto_brightness() { set_mode(BrightnessControlBrightnessModeAuto); }

    // The number is stored first, since `set_mode` applies and saves it. Setting a number also
    // ends automatic mode.
    void do_set_manual_brightness(UserBrightness brightness) {
        manual_brightness = brightness;
        set_mode(BrightnessControlBrightnessModeManual);
    }

    // An empty value lifts the override. Nothing is saved or published, since overrides last until
    // a restart at most and the published brightness leaves them out.
    void do_set_override(BrightnessControlModule module, std::optional<InternalBrightness> value) {
        brightness_override[module] = value;
        apply_brightness();
    }

    vesk::EventLoop loop;
    vesk::CallQueue calls{loop, kQueueDepth};
    vesk::State<BrightnessControlState> state;

private:
    bool is_auto() const { return mode == BrightnessControlBrightnessModeAuto; }

    // The manual setting is saved in automatic mode too: after manual 30 and then auto, the file
    // holds auto and 30, and a restart still knows the 30.
    void set_mode(BrightnessControlBrightnessMode wanted) {
        mode = wanted;
        apply_brightness();
        brightness_v1_settings_root().save({mode, manual_brightness.val});
        update_state();
    }

    // The level is remembered in manual mode as well, so a later switch to automatic starts from
    // the current light and need not wait for the next change.
    void do_process_light_sensor(LightSensorLevel level) {
        if (level.val == last_light_sensor_level.val) return;
        VESK_LOG_I(TAG, "Light sensor brightness: %hhu", level.val);
        last_light_sensor_level = level;
        if (!is_auto()) return;
        apply_brightness();
        update_state();
    }

    // Both sources are converted to the same internal scale, so the code that applies the result
    // need not know the mode.
    InternalBrightness get_effective_brightness() const {
        return is_auto() ? brightness_conv_light_sensor_to_internal(last_light_sensor_level)
                         : brightness_conv_user_to_internal(manual_brightness);
    }

    void apply_brightness() const {
        const InternalBrightness common = get_effective_brightness();
        VESK_LOG_D(TAG, "Set brightness %.2f", static_cast<double>(common.val));
        const auto apply_override = [&](BrightnessControlModule module) {
            // An override replaces the common value for its own module alone. With the front
            // display held at 20, the back display and the status lights still follow the sensor
            // or the setting.
            return brightness_override[module].value_or(common);
        };
        front_display_set_brightness(
            front_display.get(),
            brightness_conv_internal_to_front(apply_override(BrightnessControlModuleFrontDisplay)));
        back_display_set_contrast(
            back_display.get(),
            brightness_conv_internal_to_back(apply_override(BrightnessControlModuleBackDisplay)));
        status_lights_set_brightness(status_lights.get(),
                                     brightness_conv_internal_to_status(
                                         apply_override(BrightnessControlModuleStatusLights)));
    }

    // The effective value is turned back into percent, so in automatic mode subscribers see the
    // sensor's level on the same scale as the setting.
    void update_state() {
        state.set({mode, brightness_conv_internal_to_user(get_effective_brightness()).val,
                   manual_brightness.val});
    }

    vesk::Record<FrontDisplaySrv> front_display{RECORD_FRONT_DISPLAY};
    vesk::Record<BackDisplaySrv> back_display{RECORD_BACK_DISPLAY};
    vesk::Record<StatusLights> status_lights{"status_lights"};
    vesk::Record<LightSensor> light_sensor{"light_sensor"};
    BrightnessControlBrightnessMode mode = BrightnessControlBrightnessModeAuto;
    UserBrightness manual_brightness;
    LightSensorLevel last_light_sensor_level;
    // One slot for each module, in the internal scale; an empty one follows the common brightness.
    std::array<std::optional<InternalBrightness>, BrightnessControlModuleMax> brightness_override;
    // Declared last and so destroyed first: its callback uses `calls`, which must still exist
    // while an update can arrive.
    vesk::Subscription light_subscription;
};

int32_t brightness_control_srv(void*) {
    const auto control = std::make_unique<BrightnessControl>();
    // Created after the constructor is done, so whoever opens the record finds the settings loaded
    // and the state filled in.
    vesk_record_create(RECORD_BRIGHTNESS_CONTROL, control.get());
    control->loop.run();
    return 0;
}

void brightness_control_set_auto_brightness(BrightnessControl* control) {
    vesk_check(control);
    control->calls.post([=] { control->do_set_auto_brightness(); });
}

void brightness_control_set_manual_brightness(BrightnessControl* control, uint8_t brightness) {
    vesk_check(control);
    // Clamped before posting, so 150 arrives at the service as 100.
    const UserBrightness value = brightness_conv_int_to_user_clamped(brightness);
    control->calls.post([=] { control->do_set_manual_brightness(value); });
}

void brightness_control_set_brightness_override(BrightnessControl* control,
                                                BrightnessControlModule module,
                                                uint8_t brightness) {
    // `module` becomes an index into `brightness_override`, so `BrightnessControlModuleMax` itself
    // is refused: 3 would be one past the last slot.
    vesk_check(control && module < BrightnessControlModuleMax);
    const InternalBrightness value =
        brightness_conv_user_to_internal(brightness_conv_int_to_user_clamped(brightness));
    control->calls.post([=] { control->do_set_override(module, value); });
}

void brightness_control_reset_brightness_override(BrightnessControl* control,
                                                  BrightnessControlModule module) {
    vesk_check(control && module < BrightnessControlModuleMax);
    // `std::nullopt` takes the same path as a new override, so the module returns to the common
    // brightness at once.
    control->calls.post([=] { control->do_set_override(module, std::nullopt); });
}

VeskState* brightness_control_get_state(BrightnessControl* control) {
    vesk_check(control);
    return control->state.handle();
}
