/// The saved network. For the service's thread, whose "/data" holds the file.
#pragma once

#include "applications/services/wifi/wifi.h"

struct WifiSettingsV1 {
    WifiCredentials credentials;
    WifiIpConfig ip_config; ///< Without the DNS server and the IPv6 addresses.
};
using WifiSettings = WifiSettingsV1;

WifiSettings wifi_settings_load();
bool wifi_settings_save(const WifiSettings& settings);
bool wifi_settings_reset();
