/// The adapter's address, in the service's "/data/settings.json". A change needs a restart.
#pragma once

#include "lib/network/ipv4_text.h"

using UsbNetworkIpAddress = Ipv4Bytes;

struct UsbNetworkIpConfig {
    UsbNetworkIpAddress address{};
    UsbNetworkIpAddress netmask{};
    UsbNetworkIpAddress gateway{};
};

struct UsbNetworkSettings {
    UsbNetworkIpConfig ip_config;
};

/// On the USB thread, whose "/data" it is. Blocks on the storage service.
UsbNetworkSettings usb_network_settings_load();
