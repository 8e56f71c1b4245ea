/*
 * Models a cell by its charge in percent, which passing current moves and from which the terminal
 * voltage is interpolated in a table of measurements. Positive current charges, negative
 * discharges.
 */
#include "sim/chips/battery.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sim {
namespace {

constexpr double kCapacityMah = 3000;

/// The cell's voltage at rest, and how far 1.5 A pulls it down or pushes it up, in millivolts.
struct Point {
    double rest;
    double sag;
    double rise;
};

constexpr double kMeasuredMa = 1500;
constexpr double kPercentPerPoint = 5;

constexpr std::array<Point, 21> kPoints{{
    {3026, 194, 201}, {3251, 253, 247}, {3338, 239, 230}, {3412, 221, 205}, {3475, 210, 189},
    {3530, 204, 178}, {3573, 201, 171}, {3619, 197, 160}, {3663, 192, 151}, {3709, 188, 144},
    {3755, 185, 137}, {3801, 182, 130}, {3845, 183, 124}, {3884, 175, 115}, {3924, 174, 109},
    {3974, 172, 100}, {4020, 168, 93},  {4056, 164, 87},  {4076, 160, 81},  {4094, 157, 82},
    {4173, 110, 50},
}};

/// The parabola through the three measurements.
double under_load(const Point& point, double milliamps) {
    // At x = 1 this gives rest + rise, at x = -1 rest - sag, and at 0 rest.
    const double x = milliamps / kMeasuredMa;
    return point.rest + x * (point.rise + point.sag) / 2 + x * x * (point.rise - point.sag) / 2;
}

} // namespace

double Battery::millivolts(double milliamps) const {
    const double position = std::clamp(percent, 0.0, 100.0) / kPercentPerPoint;
    // Stopping at the last but one point keeps below + 1 in the table: 100 % gives position 20,
    // below 19 and a fraction of 1.
    const size_t below = std::min(static_cast<size_t>(position), kPoints.size() - 2);
    return std::lerp(under_load(kPoints[below], milliamps),
                     under_load(kPoints[below + 1], milliamps),
                     position - static_cast<double>(below));
}

double Battery::accepted_milliamps() const {
    // Tapers linearly: 2300 mA at 90 %, 300 mA when full.
    return 300 + (100 - percent) * 200;
}

void Battery::pass(double milliamps, Time duration) {
    const double hours = static_cast<double>(duration) / 3600_s;
    // An hour at 1500 mA adds 50 points. Charge may sink to -1, which millivolts() treats as 0.
    percent = std::clamp(percent + milliamps * hours / kCapacityMah * 100, -1.0, 100.0);
}

} // namespace sim
