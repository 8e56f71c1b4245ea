/// The battery's charge, looked up from voltage and current in a table of curves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

/// One curve for each step of current; a curve holds the voltage at evenly spaced percentages.
struct PowerBatCalibration {
    /// Packed, curve after curve. The steep first two and last two points of a curve are u16
    /// millivolts; each one between is an i8 difference to the point before.
    std::span<const uint8_t> curves;
    uint16_t percent_points = 0;
    uint16_t current_points = 0;
    uint16_t current_range = 0; ///< The curves span this many mA to either side of 0.
    uint16_t tolerance = 0;     ///< Percent.
    std::unique_ptr<uint8_t[]> owned_curves{}; ///< Null for the table in flash.
};

constexpr size_t power_curve_size(size_t percent_points) {
    return percent_points + 4;
}

constexpr bool power_curve_point_is_absolute(size_t point, size_t percent_points) {
    return point < 2 || point >= percent_points - 2;
}

const PowerBatCalibration* power_get_crude_calibration();

/// Reads a calibration file; blocks on the card. Null, with the reason logged, if it is unusable.
std::unique_ptr<PowerBatCalibration> power_load_bat_calibration(const char* path);

/// Percent. `current_ma` is positive while charging. Allocates nothing.
uint8_t power_get_battery_charge(const PowerBatCalibration* cal, int32_t voltage_mv,
                                 int32_t current_ma);
