/// The BH1730 ambient light sensor. Any thread; each call acquires the I2C handle itself, and
/// returns false with its output untouched if the sensor did not answer.
#pragma once

#include <cstdint>

#include "vesk_hal/i2c.h"

/// Starts continuous measurement, at gain 1 and about 103 ms each.
bool bh1730_init(const VeskHalI2cBusHandle* handle);
bool bh1730_sleep_mode(const VeskHalI2cBusHandle* handle, bool sleep);

/// The 16-bit count in registers `reg` and `reg` + 1.
bool bh1730_read_raw_data(const VeskHalI2cBusHandle* handle, uint16_t* value, uint8_t reg);
/// The 600 nm photodiode.
bool bh1730_read_raw_data0(const VeskHalI2cBusHandle* handle, uint16_t* value);
/// The 840 nm photodiode.
bool bh1730_read_raw_data1(const VeskHalI2cBusHandle* handle, uint16_t* value);

bool bh1730_read_lux(const VeskHalI2cBusHandle* handle, float* lux);
/// The illuminance that two counts stand for; never negative.
float bh1730_counts_to_lux(uint16_t data0, uint16_t data1);
