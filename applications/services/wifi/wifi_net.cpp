#include "applications/services/wifi/wifi_net.h"

#include "applications/services/usb_network/usb_network.h"
#include "lib/network/ethernet.h"

#include <lwip/dhcp.h>
#include <lwip/dns.h>
#include <lwip/tcpip.h>

#include <algorithm>
#include <utility>

namespace {

constexpr char TAG[] = "WifiNet";

/// With its header, every Ethernet frame fits into one frame of the link.
constexpr uint16_t kMtu = kIntercomFrameDataSize - 14;
constexpr VeskWait kSendTimeoutMs = 500;

ip4_addr_t to_lwip(const WifiIpv4& address) {
    return {__builtin_bit_cast(uint32_t, address)};
}

WifiIpv4 from_lwip(const ip4_addr_t& address) {
    return __builtin_bit_cast(WifiIpv4, address.addr);
}

err_t link_output(netif* interface, pbuf* chain) {
    uint8_t frame[kIntercomFrameDataSize];
    if (network_ethernet_frame_size(chain) > sizeof frame) return ERR_BUF;
    const size_t size = network_ethernet_copy_frame(chain, frame);
    IntercomChannel* const channel = static_cast<WifiNet*>(interface->state)->data_channel;
    if (intercom_tx(channel, frame, size, kSendTimeoutMs) != size) {
        VESK_LOG_W(TAG, "intercom_tx timeout or incomplete send");
        return ERR_IF;
    }
    return ERR_OK;
}

void receive_frame(const void* data, size_t size, void* interface) {
    auto* const netif = static_cast<struct netif*>(interface);
    const int error = network_ethernet_input(netif, {static_cast<const uint8_t*>(data), size});
    // A flood from the network is dropped frame by frame; one line tells of each run of drops.
    const bool was_dropping =
        std::exchange(static_cast<WifiNet*>(netif->state)->is_dropping, error == ERR_BUF);
    if (error == ERR_BUF && !was_dropping) {
        VESK_LOG_E(TAG, "cannot receive frame, pbuf_alloc failed");
    } else if (error != ERR_OK && error != ERR_BUF) {
        VESK_LOG_W(TAG, "netif->input failed with error: %d", error);
    }
}

err_t init_interface(netif* interface) {
    network_ethernet_init(interface, NetworkNetifWifi, kMtu);
    interface->linkoutput = link_output;
    return ERR_OK;
}

void on_status_change(netif* interface) {
    if (dhcp_supplied_address(interface)) {
        netif_set_status_callback(interface, nullptr);
        static_cast<WifiNet*>(interface->state)->dhcp_semaphore.release();
    }
}

void configure(netif* interface, const WifiIpv4Settings& settings) {
    const ip4_addr_t address = to_lwip(settings.address), mask = to_lwip(settings.mask),
                     gateway = to_lwip(settings.gateway), dns = to_lwip(settings.dns);
    netif_set_addr(interface, &address, &mask, &gateway);
    dns_setserver(0, &dns);
}

bool obtain_lease(WifiNet* net) {
    {
        const NetworkCoreLock lock;
        net->dhcp_semaphore.acquire(0); // A lease may have come just too late for the last wait.
        netif_set_status_callback(&net->netif, on_status_change);
        vesk_check(dhcp_start(&net->netif) == ERR_OK);
    }
    VESK_LOG_I(TAG, "Waiting for IP configuration");
    if (net->dhcp_semaphore.acquire(kWifiDhcpTimeoutMs)) return true;

    VESK_LOG_E(TAG, "Failed to receive IP configuration");
    const NetworkCoreLock lock;
    netif_set_status_callback(&net->netif, nullptr);
    return false;
}

} // namespace

void wifi_net_init(WifiNet* net, Intercom* intercom, const WifiMacAddress& mac_address) {
    if (net->data_channel) return;
    // The USB interface comes first, so that the order of the two is the same at every start.
    const vesk::Record<UsbNetwork> usb_network{"usb_network"};
    {
        const NetworkCoreLock lock;
        vesk_check(netif_add_noaddr(&net->netif, net, init_interface, tcpip_input));
        netif_set_default(&net->netif);
        netif_set_hostname(&net->netif, net->hostname.c_str());
        std::copy(mac_address.begin(), mac_address.end(), net->netif.hwaddr);
    }
    net->data_channel =
        intercom_channel_open(intercom, IntercomChannelIdWifiData, receive_frame, &net->netif);
}

bool wifi_net_up(WifiNet* net, const WifiIpConfig& ip_config) {
    const bool is_static = ip_config.mgmt == WifiIpManagementStatic;
    {
        const NetworkCoreLock lock;
        // A static address must go first: lwIP would not announce a lease for the same one.
        configure(&net->netif, is_static ? ip_config.ip4 : WifiIpv4Settings{});
        netif_set_link_up(&net->netif);
        netif_set_up(&net->netif);
    }
    return is_static || obtain_lease(net);
}

void wifi_net_down(WifiNet* net) {
    const NetworkCoreLock lock;
    dhcp_release_and_stop(&net->netif);
    netif_set_down(&net->netif);
    netif_set_link_down(&net->netif);
}

WifiIpConfig wifi_net_get_ip_config(const WifiNet* net) {
    const NetworkCoreLock lock;
    const netif& interface = net->netif;
    return {
        .mgmt =
            dhcp_supplied_address(&interface) ? WifiIpManagementDynamic : WifiIpManagementStatic,
        .type = WifiIpTypeV4,
        .ip4 = {.address = from_lwip(interface.ip_addr),
                .gateway = from_lwip(interface.gw),
                .mask = from_lwip(interface.netmask),
                .dns = from_lwip(*dns_getserver(0))},
    };
}

void wifi_net_set_hostname(WifiNet* net, std::string hostname) {
    const NetworkCoreLock lock;
    net->hostname = std::move(hostname);
    netif_set_hostname(&net->netif, net->hostname.c_str());
    dhcp_network_changed_link_up(&net->netif);
}
