/// The app that the desktop starts first. It bridges the time until the mode switch is known and,
/// on a new device, shows a welcome that lasts until a key is pressed.
#pragma once

#include <cstdint>

int32_t power_on_app(void* argument);
