/// Smooths raw readings into a `LightSensorState`. No thread, no hardware.
#pragma once

#include "applications/services/light_sensor/light_sensor.h"

#include <array>
#include <cstddef>

struct LightSensorData {
    std::array<float, 5> measurements{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    size_t measurement_index = 0;
    LightSensorState state;
};

void light_sensor_data_add_measurement(LightSensorData* data, float lux);
