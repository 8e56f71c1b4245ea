#include "applications/services/light_sensor/light_sensor_data.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr float kLuxMin = 1.0f;
constexpr float kLuxMax = 10000.0f;
/// 15 / ln(10000). The arithmetic must stay in single precision: in double, 10000 lux is level 14.
constexpr float kLevelsPerLogLux = 1.6286043f;
constexpr float kHysteresis = 1.0f / 30;

void light_sensor_data_update_light_level(LightSensorState& state) {
    const float exact = std::log(state.lux.mean) * kLevelsPerLogLux;
    if (std::fabs(exact - state.level.val) > kHysteresis) {
        state.level.val = static_cast<uint8_t>(exact);
    }
}

} // namespace

void light_sensor_data_add_measurement(LightSensorData* data, float lux) {
    auto& ring = data->measurements;
    data->state.lux.instant = std::clamp(lux, kLuxMin, kLuxMax);
    ring[data->measurement_index] = data->state.lux.instant;
    data->measurement_index = (data->measurement_index + 1) % ring.size();
    data->state.lux.mean = std::accumulate(ring.begin(), ring.end(), 0.0f) / ring.size();
    light_sensor_data_update_light_level(data->state);
}
