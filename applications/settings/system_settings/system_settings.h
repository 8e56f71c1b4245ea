/// Shut-down, restart, power readings, developer mode and factory reset.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t system_settings_entry(void* argument);
