/// Counts the keys and the encoder, and shows the mode switch, which cannot leave this app.
#pragma once

#include <cstdint>

int32_t input_test_app(void* argument);
