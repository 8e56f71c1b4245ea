#include "applications/services/power/battery_rules.h"

#include <cmath>

namespace {

constexpr float LowestPlausibleMillivolts = 2500;

// A state is entered at or below its first percentage and left above its second.
constexpr uint8_t LowEnter = 11, LowLeave = 18;
constexpr uint8_t CriticalEnter = 1, CriticalLeave = 8;

constexpr int LimitHysteresis = 10;

/// The thermistor lies parallel to the lower resistor of a divider.
float power_ntc_resistance_from_percent(float ts_percent) {
    constexpr float UpperOhms = 5230, LowerOhms = 31600;
    const float p = 1 - ts_percent / 100;
    return 1 / (p / ((1 - p) * UpperOhms) - 1 / LowerOhms);
}

float power_ntc_temperature_from_resistance(float ohms) {
    constexpr float NominalOhms = 10000, NominalKelvin = 298.15f, Beta = 3380;
    return 1 / (std::log(ohms / NominalOhms) / Beta + 1 / NominalKelvin) - 273.15f;
}

} // namespace

float power_filter_voltage(float previous, float measured) {
    return previous < LowestPlausibleMillivolts ? measured : 0.9f * previous + 0.1f * measured;
}

float power_filter_charge(std::optional<float> previous, uint8_t measured, int32_t current_ma) {
    if (!previous) return measured;
    const bool follows_current = (current_ma > 0) == (*previous < measured);
    return follows_current ? 0.95f * *previous + 0.05f * measured : *previous;
}

PowerBatteryState
power_next_battery_state(PowerBatteryState state, uint8_t charge, bool is_charging) {
    if (is_charging || charge > LowLeave) return PowerBatteryStateNormal;
    if (charge <= CriticalEnter) return PowerBatteryStateCritical;
    if (state == PowerBatteryStateNormal && charge > LowEnter) return state;
    if (state == PowerBatteryStateCritical && charge <= CriticalLeave) return state;
    return PowerBatteryStateLow;
}

std::optional<bool> power_charge_limit_verdict(uint8_t charge, int limit) {
    if (limit == PowerChargeLimitMax || limit <= LimitHysteresis) return std::nullopt;
    if (charge >= limit) return false;
    if (charge <= limit - LimitHysteresis) return true;
    return std::nullopt;
}

float power_get_temperature_battery_celsius(float ts_percent) {
    return power_ntc_temperature_from_resistance(power_ntc_resistance_from_percent(ts_percent));
}
