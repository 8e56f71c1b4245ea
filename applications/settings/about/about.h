/// Read-only pages about the device, its firmware, its approvals and its libraries.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t about_entry(void* argument);
