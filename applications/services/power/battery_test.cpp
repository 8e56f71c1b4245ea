#include <gtest/gtest.h>

#include "applications/services/power/battery_model.h"
#include "applications/services/power/battery_rules.h"

namespace {

TEST(BatteryModel, PicksTheClosestPointOfTheCurveForTheCurrent) {
    const struct {
        int32_t millivolts, milliamps, percent;
    } cases[] = {
        {3700, 0, 45},     {3686, 0, 40}, // Halfway between two points.
        {3842, 500, 50},   // The curve for 600 mA, and 10 mV less; else it would be 55.
        {3700, -1500, 65}, // Under load the same voltage means more.
        {2500, -3000, 0},  {4300, 0, 100}, {3990, 5000, 50}, // Beyond the outermost curves.
        {3336, -9000, 50},
    };
    for (const auto& [millivolts, milliamps, percent] : cases) {
        EXPECT_EQ(power_get_battery_charge(power_get_crude_calibration(), millivolts, milliamps),
                  percent)
            << millivolts << " mV, " << milliamps << " mA";
    }
}

TEST(BatteryRules, TheChargeMovesOnlyWithTheCurrent) {
    EXPECT_FLOAT_EQ(power_filter_charge(std::nullopt, 57, -300), 57);
    EXPECT_FLOAT_EQ(power_filter_charge(57, 58, -300), 57);
    EXPECT_FLOAT_EQ(power_filter_charge(57, 50, -300), 56.65f);
    EXPECT_FLOAT_EQ(power_filter_charge(57, 50, 300), 57);
    EXPECT_FLOAT_EQ(power_filter_charge(50, 60, 300), 50.5f);
}

TEST(BatteryRules, StatesHaveHysteresis) {
    constexpr auto normal = PowerBatteryStateNormal, low = PowerBatteryStateLow,
                   critical = PowerBatteryStateCritical;
    const struct {
        PowerBatteryState from;
        uint8_t charge;
        PowerBatteryState to;
    } cases[] = {
        {normal, 12, normal},   {normal, 11, low},       {normal, 1, critical},
        {low, 18, low},         {low, 19, normal},       {low, 2, low},
        {low, 1, critical},     {critical, 8, critical}, {critical, 9, low},
        {critical, 19, normal},
    };
    for (const auto& [from, charge, to] : cases) {
        EXPECT_EQ(power_next_battery_state(from, charge, false), to) << +from << " at " << +charge;
        EXPECT_EQ(power_next_battery_state(from, charge, true), normal);
    }
}

TEST(BatteryRules, TheLimitHoldsTheChargeInABandOfTen) {
    EXPECT_EQ(power_charge_limit_verdict(80, 80), false);
    EXPECT_EQ(power_charge_limit_verdict(79, 80), std::nullopt);
    EXPECT_EQ(power_charge_limit_verdict(71, 80), std::nullopt);
    EXPECT_EQ(power_charge_limit_verdict(70, 80), true);
    EXPECT_EQ(power_charge_limit_verdict(100, 100), std::nullopt);
    EXPECT_EQ(power_charge_limit_verdict(50, 10), std::nullopt);
}

TEST(BatteryRules, ConvertsTheThermistorReading) {
    // 10 kOhm and 28.2 kOhm, each beside 31.6 kOhm, under 5.23 kOhm.
    EXPECT_NEAR(power_get_temperature_battery_celsius(59.22f), 25, 0.1);
    EXPECT_NEAR(power_get_temperature_battery_celsius(74.03f), 0, 0.1);
}

} // namespace
