/// The owner's choice of brightness, which the brightness control keeps. A change is only queued
/// there: it is announced, and can be read back, once it has been saved.
#pragma once

#include "applications/services/brightness_control/brightness_control.h"
#include "lib/vesk/vesk.h"

/// In the order of the selector's choices.
enum BrightnessMode : uint8_t { BrightnessModeManual, BrightnessModeAuto };

/// `level` is the manual setting in percent, also in automatic mode. Runs on the service's thread.
using BrightnessModelBrightnessChangedCallback =
    std::function<void(BrightnessMode mode, uint8_t level)>;

struct BrightnessModel {
    vesk::Record<BrightnessControl> control{RECORD_BRIGHTNESS_CONTROL};
    vesk::Subscription state_sub{};
};

/// Also calls it at once, on the caller's thread.
void brightness_model_set_callback(BrightnessModel& model,
                                   const BrightnessModelBrightnessChangedCallback& callback);

BrightnessMode brightness_model_get_mode(const BrightnessModel& model);
uint8_t brightness_model_get(const BrightnessModel& model);
/// "Auto" or "50%"
std::string brightness_model_format(const BrightnessModel& model);

void brightness_model_set_auto_mode(const BrightnessModel& model);
/// Leaves the automatic mode.
void brightness_model_set(const BrightnessModel& model, uint8_t level);
