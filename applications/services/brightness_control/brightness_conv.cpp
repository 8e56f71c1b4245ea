/*
 * Converts brightness between a user percentage, an internal value from 0 to 1 and the range of
 * each light source. User settings and sensor levels both become the internal value first, and one
 * shared curve function then turns that into the front, back or status figure. That function does
 * not clamp, so its input must already lie in 0 to 1.
 */
#include "applications/services/brightness_control/brightness_conv.h"

#include <algorithm>
#include <cmath>

namespace {

/// From `min` to `max`: straight at a `power` of 0, and the more bent the higher it is.
struct BrightnessCurve {
    uint8_t min;
    uint8_t max;
    float power;
};

constexpr BrightnessCurve front_display_curve{1, 100, 0.5F};
constexpr BrightnessCurve back_display_curve{1, 71, 1.0F};
constexpr BrightnessCurve status_lights_curve{5, 90, 0.0F};

uint8_t brightness_conv_map_curve(const BrightnessCurve& curve, InternalBrightness brightness) {
    // A `power` of 0 would make the quotient 0 / 0, so powers near it take the straight line.
    // Either way 0 gives 0 and 1 gives 1, which ties the ends to `min` and `max`.
    const float bent =
        std::abs(curve.power) < 0.01F
            ? brightness.val
            : (std::exp(brightness.val * curve.power) - 1) / (std::exp(curve.power) - 1);
    // At 0.5 the front gets 44, the back 27 and the status lights 48, from 47.5.
    return static_cast<uint8_t>(std::lround(static_cast<float>(curve.min) +
                                            static_cast<float>(curve.max - curve.min) * bent));
}

} // namespace

// Clamps before narrowing: 300 becomes 100, where the cast alone would wrap it to 44.
UserBrightness brightness_conv_int_to_user_clamped(int value) {
    return {static_cast<uint8_t>(std::clamp(value, 0, 100))};
}

InternalBrightness brightness_conv_user_to_internal(UserBrightness brightness) {
    return {static_cast<float>(brightness.val) / 100};
}

UserBrightness brightness_conv_internal_to_user(InternalBrightness brightness) {
    return {static_cast<uint8_t>(std::lround(brightness.val * 100))};
}

InternalBrightness brightness_conv_light_sensor_to_internal(LightSensorLevel level) {
    return {static_cast<float>(level.val) / kLightSensorLevelMax};
}

FrontDisplayBrightness brightness_conv_internal_to_front(InternalBrightness brightness) {
    return {brightness_conv_map_curve(front_display_curve, brightness)};
}

BackDisplayContrast brightness_conv_internal_to_back(InternalBrightness brightness) {
    return {brightness_conv_map_curve(back_display_curve, brightness)};
}

StatusLightsBrightness brightness_conv_internal_to_status(InternalBrightness brightness) {
    return {brightness_conv_map_curve(status_lights_curve, brightness)};
}
