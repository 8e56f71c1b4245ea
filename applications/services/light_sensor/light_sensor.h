/// Ambient light, measured once a second (record "light_sensor").
#pragma once

#include "lib/vesk/vesk.h"

#include <cstdint>

inline constexpr uint8_t kLightSensorLevelMax = 15;

/// Both from 1 to 10000 lux.
struct LightSensorLuxLevel {
    float mean = 1.0f; ///< Of the last five readings.
    float instant = 1.0f;
};

/// Logarithmic: 0 at 1 lux, 15 at 10000 lux.
struct LightSensorLevel {
    uint8_t val = 0;
};

struct LightSensorState {
    LightSensorLuxLevel lux;
    LightSensorLevel level;
};

enum LightSensorLightWavelength : uint8_t {
    LightSensorLightWavelength600nm,
    LightSensorLightWavelength840nm,
};

struct LightSensor;

int32_t light_sensor_srv(void* context);

/// State of one `LightSensorState`; subscribers run on the sensor's thread.
VeskState* light_sensor_get_state(LightSensor* sensor);

/// The count of one photodiode; false without a sensor. Uses the bus from the caller's thread.
bool light_sensor_get_raw_data(LightSensor* sensor, LightSensorLightWavelength wavelength,
                               uint16_t* raw);

/// Powers the sensor down or up. Uses the bus from the caller's thread.
bool light_sensor_sleep(LightSensor* sensor, bool sleep);
