/// The ambient light sensor. Any thread; each call acquires the I2C handle itself and returns
/// false if the sensor did not answer.
#pragma once

#include <cstdint>

#include "vesk_hal/i2c.h"

enum VeskHalLightSensorLightWavelength : uint8_t {
    VeskHalLightSensorLightWavelength600nm,
    VeskHalLightSensorLightWavelength840nm,
};

bool vesk_hal_light_sensor_init(const VeskHalI2cBusHandle* handle);
bool vesk_hal_light_sensor_read_lux(const VeskHalI2cBusHandle* handle, float* lux);
/// The count of one photodiode.
bool vesk_hal_light_sensor_read_raw(const VeskHalI2cBusHandle* handle,
                                    VeskHalLightSensorLightWavelength wavelength, uint16_t* value);
bool vesk_hal_light_sensor_sleep(const VeskHalI2cBusHandle* handle, bool sleep);
