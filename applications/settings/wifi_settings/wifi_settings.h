/// Shows the Wi-Fi connection and forgets the network. Joining one is left to the HTTP API.
#pragma once

#include <cstdint>

/// Describes or runs the app; see `settings_entry`.
int32_t wifi_settings_entry(void* argument);
