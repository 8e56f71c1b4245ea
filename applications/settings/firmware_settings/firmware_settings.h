/// Checks for a firmware update, installs it, and sets up the automatic ones.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t firmware_settings_entry(void* argument);
