#include "applications/services/light_sensor/light_sensor.h"

#include "applications/services/light_sensor/light_sensor_data.h"
#include "vesk_hal/light_sensor.h"

struct Power;

struct LightSensor {
    vesk::EventLoop event_loop;
    vesk::State<LightSensorState> state;
    LightSensorData data;
    bool is_alive = false; ///< It answered at start. Constant once the record exists.
};

namespace {

constexpr char TAG[] = "LightSensor";

constexpr const VeskHalI2cBusHandle* kBus = &vesk_hal_i2c_handle_1;
constexpr uint32_t kPeriodMs = 1000;

bool light_sensor_read(LightSensor* sensor) {
    float lux = 0;
    if (!vesk_hal_light_sensor_read_lux(kBus, &lux)) {
        VESK_LOG_E(TAG, "Failed to read light sensor");
        return false;
    }
    light_sensor_data_add_measurement(&sensor->data, lux);
    return true;
}

bool light_sensor_get_initial_readings(LightSensor* sensor) {
    for (size_t i = 0; i < sensor->data.measurements.size(); ++i) {
        if (!light_sensor_read(sensor)) return false;
    }
    return true;
}

void light_sensor_timer_callback(LightSensor* sensor) {
    if (light_sensor_read(sensor)) sensor->state.set(sensor->data.state);
}

} // namespace

int32_t light_sensor_srv(void*) {
    // The charger goes first on the bus that they share.
    const vesk::Record<Power> power{"power"};
    const auto sensor = std::make_unique<LightSensor>();
    vesk::LoopTimer timer{sensor->event_loop, VeskEventLoopTimerTypePeriodic,
                          [&] { light_sensor_timer_callback(sensor.get()); }};

    sensor->is_alive =
        vesk_hal_light_sensor_init(kBus) && light_sensor_get_initial_readings(sensor.get());
    sensor->state.set(sensor->data.state);
    if (sensor->is_alive) {
        timer.start(kPeriodMs);
    } else {
        VESK_LOG_E(TAG, "Failed to initialize light sensor");
    }
    vesk_record_create("light_sensor", sensor.get());
    sensor->event_loop.run();
    return 0;
}

VeskState* light_sensor_get_state(LightSensor* sensor) {
    vesk_check(sensor);
    return sensor->state.handle();
}

bool light_sensor_get_raw_data(LightSensor* sensor, LightSensorLightWavelength wavelength,
                               uint16_t* raw) {
    vesk_check(sensor);
    static_assert(int{LightSensorLightWavelength600nm} == VeskHalLightSensorLightWavelength600nm &&
                  int{LightSensorLightWavelength840nm} == VeskHalLightSensorLightWavelength840nm);
    return sensor->is_alive &&
           vesk_hal_light_sensor_read_raw(
               kBus, static_cast<VeskHalLightSensorLightWavelength>(wavelength), raw);
}

bool light_sensor_sleep(LightSensor* sensor, bool sleep) {
    vesk_check(sensor);
    return vesk_hal_light_sensor_sleep(kBus, sleep);
}
