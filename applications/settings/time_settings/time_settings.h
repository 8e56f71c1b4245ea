/// Chooses the time zone and the clock format.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t time_settings_entry(void* argument);
