/// The filters and thresholds that turn charger readings into decisions. No thread, no hardware.
#pragma once

#include "applications/services/power/power.h"

#include <optional>

/// Millivolts. A `previous` too low for a battery is no history to build on.
float power_filter_voltage(float previous, float measured);

/// Percent. The result moves slowly, and only in the direction of the current.
float power_filter_charge(std::optional<float> previous, uint8_t measured, int32_t current_ma);

PowerBatteryState power_next_battery_state(PowerBatteryState state, uint8_t charge,
                                           bool is_charging);

/// Whether `limit` wants charging on or off at `charge`; nothing when it has no say.
std::optional<bool> power_charge_limit_verdict(uint8_t charge, int limit);
