#include <gtest/gtest.h>

#include <cmath>

#include "applications/services/light_sensor/light_sensor_data.h"

namespace {

int settle(LightSensorData& data, float lux) {
    for (int i = 0; i < 5; ++i) light_sensor_data_add_measurement(&data, lux);
    return data.state.level.val;
}

float lux_at(float level) {
    return std::pow(10000.0f, level / 15);
}

TEST(LightLevel, AveragesFiveReadingsClampedToTheScale) {
    LightSensorData data;
    EXPECT_EQ(settle(data, 50'000), 15);
    EXPECT_EQ(settle(data, 0.2f), 0);
    light_sensor_data_add_measurement(&data, 101);
    EXPECT_FLOAT_EQ(data.state.lux.instant, 101);
    EXPECT_FLOAT_EQ(data.state.lux.mean, 21);
}

TEST(LightLevel, DoesNotFlickerAtAStep) {
    LightSensorData data;
    EXPECT_EQ(settle(data, lux_at(5.5f)), 5);
    EXPECT_EQ(settle(data, lux_at(4.98f)), 5);
    EXPECT_EQ(settle(data, lux_at(5.99f)), 5);
    EXPECT_EQ(settle(data, lux_at(4.96f)), 4);
}

} // namespace
