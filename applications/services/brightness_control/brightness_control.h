/// Sets the brightness of both displays and the status lights from one number: the owner's setting,
/// or the ambient light. Any thread; a call waits only while the service's queue is full.
#pragma once

#include <cstdint>

inline constexpr char RECORD_BRIGHTNESS_CONTROL[] = "brightness_control";

struct BrightnessControl;
struct VeskState;

enum BrightnessControlBrightnessMode : uint8_t {
    BrightnessControlBrightnessModeAuto,
    BrightnessControlBrightnessModeManual,
    BrightnessControlBrightnessModeMax,
};

enum BrightnessControlModule : uint8_t {
    BrightnessControlModuleFrontDisplay,
    BrightnessControlModuleBackDisplay,
    BrightnessControlModuleStatusLights,
    BrightnessControlModuleMax,
};

/// Both numbers are in percent.
struct BrightnessControlState {
    BrightnessControlBrightnessMode mode = BrightnessControlBrightnessModeAuto;
    uint8_t effective_brightness = 0; ///< In use, apart from overrides.
    uint8_t brightness_setting = 0;   ///< The manual setting, also in automatic mode.
};

int32_t brightness_control_srv(void* argument);

/// Both are saved. More than 100 counts as 100, here and below.
void brightness_control_set_auto_brightness(BrightnessControl* control);
void brightness_control_set_manual_brightness(BrightnessControl* control, uint8_t brightness);

/// Holds one module at a fixed brightness until it is reset or the device restarts.
void brightness_control_set_brightness_override(BrightnessControl* control,
                                                BrightnessControlModule module, uint8_t brightness);
void brightness_control_reset_brightness_override(BrightnessControl* control,
                                                  BrightnessControlModule module);

/// State of one `BrightnessControlState`; subscribers run on the service's thread.
VeskState* brightness_control_get_state(BrightnessControl* control);
