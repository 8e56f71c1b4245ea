/// Test patterns for the whole OLED, over every other layer.
#pragma once

#include <cstdint>

int32_t back_display_test(void* argument);
