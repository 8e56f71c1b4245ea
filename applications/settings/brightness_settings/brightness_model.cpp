#include "applications/settings/brightness_settings/brightness_model.h"

namespace {

BrightnessControlState current_state(const BrightnessModel& model) {
    return vesk::value_of<BrightnessControlState>(
        brightness_control_get_state(model.control.get()));
}

BrightnessMode mode_of(const BrightnessControlState& state) {
    return state.mode == BrightnessControlBrightnessModeAuto ? BrightnessModeAuto
                                                             : BrightnessModeManual;
}

} // namespace

void brightness_model_set_callback(BrightnessModel& model,
                                   const BrightnessModelBrightnessChangedCallback& callback) {
    model.state_sub = vesk::observe<BrightnessControlState>(
        brightness_control_get_state(model.control.get()),
        [callback](const BrightnessControlState& state) {
            callback(mode_of(state), state.brightness_setting);
        });
}

BrightnessMode brightness_model_get_mode(const BrightnessModel& model) {
    return mode_of(current_state(model));
}

uint8_t brightness_model_get(const BrightnessModel& model) {
    return current_state(model).brightness_setting;
}

std::string brightness_model_format(const BrightnessModel& model) {
    return brightness_model_get_mode(model) == BrightnessModeAuto
               ? "Auto"
               : vesk::format("%hhu%%", brightness_model_get(model));
}

void brightness_model_set_auto_mode(const BrightnessModel& model) {
    brightness_control_set_auto_brightness(model.control.get());
}

void brightness_model_set(const BrightnessModel& model, uint8_t level) {
    brightness_control_set_manual_brightness(model.control.get(), level);
}
