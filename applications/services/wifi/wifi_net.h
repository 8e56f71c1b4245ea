/// The interface "WL": Ethernet frames to and from the co-processor, and their IP configuration.
///
/// The functions are for the service's thread, and take the core lock themselves.
#pragma once

#include "applications/services/intercom/intercom.h"
#include "applications/services/wifi/wifi.h"

#include <lwip/netif.h>

struct WifiNet : vesk::Pinned {
    struct netif netif {};
    IntercomChannel* data_channel = nullptr; ///< Null until the interface has been added.
    std::string hostname;
    vesk::Semaphore dhcp_semaphore{1, 0};
    bool is_dropping = false; ///< The link's receive thread found no room for the last frame.
};

/// Adds the interface, as the default route.
void wifi_net_init(WifiNet* net, Intercom* intercom, const WifiMacAddress& mac_address);

/// How long `wifi_net_up` waits for DHCP.
inline constexpr VeskWait kWifiDhcpTimeoutMs = 30'000;

/// Blocks for up to `kWifiDhcpTimeoutMs`; false if DHCP has given no address by then.
bool wifi_net_up(WifiNet* net, const WifiIpConfig& ip_config);
void wifi_net_down(WifiNet* net);

WifiIpConfig wifi_net_get_ip_config(const WifiNet* net);

/// Also before `wifi_net_init`.
void wifi_net_set_hostname(WifiNet* net, std::string hostname);
