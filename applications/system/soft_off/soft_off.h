/// The app of the Off position: it plays the turn-off animation and then lets the device sleep.
#pragma once

#include <cstdint>

int32_t soft_off_app(void* argument);
