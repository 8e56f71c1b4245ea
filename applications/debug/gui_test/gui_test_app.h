/// Shows every kind of row that a settings list has, and logs each change.
#pragma once

#include <cstdint>

int32_t gui_test_app(void* argument);
