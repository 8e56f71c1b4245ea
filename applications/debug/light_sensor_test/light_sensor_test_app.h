/// Shows the light sensor's raw and computed values on the back display.
#pragma once

#include <cstdint>

int32_t light_sensor_test_app(void* argument);
