/// The scales of brightness, and the curve of each light source.
#pragma once

#include "applications/services/back_display/back_display.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/status_lights/status_lights.h"

/// 0 to 100.
struct UserBrightness {
    // The type does not enforce this range: brightness_conv_user_to_internal divides whatever is
    // here by 100.
    uint8_t val = 0;
};

/// 0 to 1.
struct InternalBrightness {
    float val = 0;
};

UserBrightness brightness_conv_int_to_user_clamped(int value);
InternalBrightness brightness_conv_user_to_internal(UserBrightness brightness);
// Rounds to the nearest percent, so 0.376 gives 38 and the way back is not exact.
UserBrightness brightness_conv_internal_to_user(InternalBrightness brightness);
InternalBrightness brightness_conv_light_sensor_to_internal(LightSensorLevel level);

// These three expect 0 to 1. An input of 0 gives the curve's minimum, which is 1, 1 and 5, and not
// zero.
FrontDisplayBrightness brightness_conv_internal_to_front(InternalBrightness brightness);
BackDisplayContrast brightness_conv_internal_to_back(InternalBrightness brightness);
StatusLightsBrightness brightness_conv_internal_to_status(InternalBrightness brightness);
