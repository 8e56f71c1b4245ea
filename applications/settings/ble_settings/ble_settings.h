/// Pairs the companion app over Bluetooth, and forgets it.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t ble_settings_entry(void* argument);
