/// Sets the volume.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t sound_settings_entry(void* argument);
