/// Links the device to the owner's cloud account with a pairing code, and unlinks it.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t account_settings_entry(void* argument);
