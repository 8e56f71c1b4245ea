#include "applications/services/power/battery_rules.h"

#include <cmath>

namespace {

constexpr float kLowestPlausibleMillivolts = 2500;

// A state is entered at or below its first percentage and left above its second.
constexpr uint8_t kLowEnter = 11, kLowLeave = 18;
constexpr uint8_t kCriticalEnter = 1, kCriticalLeave = 8;

constexpr int kLimitHysteresis = 10;

/// The thermistor lies parallel to the lower resistor of a divider.
float power_ntc_resistance_from_percent(float ts_percent) {
    constexpr float kUpperOhms = 5230, kLowerOhms = 31600;
    const float p = 1 - ts_percent / 100;
    return 1 / (p / ((1 - p) * kUpperOhms) - 1 / kLowerOhms);
}

float power_ntc_temperature_from_resistance(float ohms) {
    constexpr float kNominalOhms = 10000, kNominalKelvin = 298.15f, kBeta = 3380;
    return 1 / (std::log(ohms / kNominalOhms) / kBeta + 1 / kNominalKelvin) - 273.15f;
}

} // namespace

float power_filter_voltage(float previous, float measured) {
    return previous < kLowestPlausibleMillivolts ? measured : 0.9f * previous + 0.1f * measured;
}

float power_filter_charge(std::optional<float> previous, uint8_t measured, int32_t current_ma) {
    if (!previous) return measured;
    const bool follows_current = (current_ma > 0) == (*previous < measured);
    return follows_current ? 0.95f * *previous + 0.05f * measured : *previous;
}

PowerBatteryState power_next_battery_state(PowerBatteryState state, uint8_t charge,
                                           bool is_charging) {
    if (is_charging || charge > kLowLeave) return PowerBatteryStateNormal;
    if (charge <= kCriticalEnter) return PowerBatteryStateCritical;
    if (state == PowerBatteryStateNormal && charge > kLowEnter) return state;
    if (state == PowerBatteryStateCritical && charge <= kCriticalLeave) return state;
    return PowerBatteryStateLow;
}

std::optional<bool> power_charge_limit_verdict(uint8_t charge, int limit) {
    if (limit == kPowerChargeLimitMax || limit <= kLimitHysteresis) return std::nullopt;
    if (charge >= limit) return false;
    if (charge <= limit - kLimitHysteresis) return true;
    return std::nullopt;
}

float power_get_temperature_battery_celsius(float ts_percent) {
    return power_ntc_temperature_from_resistance(power_ntc_resistance_from_percent(ts_percent));
}
