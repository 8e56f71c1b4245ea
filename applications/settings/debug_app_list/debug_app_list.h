/// Lists the test apps and starts one. The menu shows it only in developer mode.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t debug_app_list_entry(void* argument);
