#include "applications/settings/settings_frame/light_signal.h"

LightSignal::LightSignal(StatusLightsPreset preset, Color color) {
    status_lights_run_preset(lights_.get(), preset, color);
}

LightSignal::~LightSignal() {
    status_lights_run_preset(lights_.get(), StatusLightsPresetOff, {});
}

PairingSignal::FullBrightness::FullBrightness() {
    brightness_control_set_brightness_override(control.get(), BrightnessControlModuleStatusLights,
                                               100);
}

PairingSignal::FullBrightness::~FullBrightness() {
    brightness_control_reset_brightness_override(control.get(),
                                                 BrightnessControlModuleStatusLights);
}
