/// Test patterns for the LED matrix. A long press of Start switches the matrix off and on.
#pragma once

#include <cstdint>

int32_t front_display_test_app(void* argument);
