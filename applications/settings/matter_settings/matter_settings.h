/// Pairs the device into a Matter smart home, and removes all pairings.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t matter_settings_entry(void* argument);
