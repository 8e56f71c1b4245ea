/// Chooses between automatic brightness and a manual level.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t brightness_settings_entry(void* argument);
