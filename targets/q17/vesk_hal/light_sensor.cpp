/*
 * Forwards each call to the BH1730 driver and returns its result unchanged; only the raw read
 * makes a choice, taking data0 for 600 nm and data1 for 840 nm.
 */
#include "vesk_hal/light_sensor.h"

#include "vesk_hal/bh1730.h"

bool vesk_hal_light_sensor_init(const VeskHalI2cBusHandle* handle) {
    return bh1730_init(handle);
}

bool vesk_hal_light_sensor_read_lux(const VeskHalI2cBusHandle* handle, float* lux) {
    return bh1730_read_lux(handle, lux);
}

bool vesk_hal_light_sensor_read_raw(const VeskHalI2cBusHandle* handle,
                                    VeskHalLightSensorLightWavelength wavelength, uint16_t* value) {
    switch (wavelength) {
    case VeskHalLightSensorLightWavelength600nm: return bh1730_read_raw_data0(handle, value);
    case VeskHalLightSensorLightWavelength840nm: return bh1730_read_raw_data1(handle, value);
    }
    // Reached only by a value outside the enum; `value` is then left unwritten.
    return false;
}

bool vesk_hal_light_sensor_sleep(const VeskHalI2cBusHandle* handle, bool sleep) {
    return bh1730_sleep_mode(handle, sleep);
}
