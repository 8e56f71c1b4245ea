#include "applications/services/discovery/discovery.h"

#include "applications/services/usb_network/usb_network.h"
#include "applications/services/wifi/wifi.h"
#include "lib/device_name/device_name.h"
#include "lib/network/network.h"

#include <lwip/apps/mdns.h>
#include <lwip/netif.h>

#include <algorithm>
#include <list>

namespace {

constexpr char TAG[] = "Discovery";

constexpr VeskWait kQueueTimeoutMs = 1000;
constexpr size_t kTxtItemMaxLength = 255;

void add_txt_items(mdns_service* service, void* context) {
    const DiscoveryTxtCallback& callback =
        static_cast<DiscoveryServiceInfo*>(context)->txt_callback;
    for (size_t index = 0; callback; ++index) {
        std::string text;
        if (!callback(index, &text)) break;
        mdns_resp_add_service_txtitem(service, text.data(),
                                      static_cast<u8_t>(std::min(text.size(), kTxtItemMaxLength)));
    }
}

/// Under the core lock.
void discovery_bind_service_to_netif(DiscoveryServiceInfo& info, netif* interface) {
    const auto protocol =
        info.transport_type == DiscoveryTransportTypeTcp ? DNSSD_PROTO_TCP : DNSSD_PROTO_UDP;
    if (mdns_resp_add_service(interface, info.name.c_str(), info.service.c_str(), protocol,
                              info.port, add_txt_items, &info) < 0) {
        VESK_LOG_E(TAG, "Failed to bind '%s'", info.name.c_str());
        return;
    }
    VESK_LOG_D(TAG, "Bound '%s' to netif '%.2s'", info.name.c_str(), interface->name);
}

} // namespace

struct Discovery {
    Discovery();

    void add_service(DiscoveryServiceInfo info);

    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 8};

private:
    template <class T>
    vesk::Subscription follow(VeskState* state, const char* complaint,
                              std::function<void(const T&)> handler);
    void discovery_netif_up(NetworkNetif which);
    void rename(const char* device_name);

    NetworkThread network_;
    /// Null until the interface has first been up. The responder never lets go of one.
    std::array<netif*, NetworkNetifCount> netifs_{};
    /// The responder keeps pointers to them.
    std::list<DiscoveryServiceInfo> services_;
    std::string device_name_;
    WifiState wifi_state_ = WifiStateUnknown;
    vesk::Subscription name_changes_, wifi_changes_, usb_changes_;
};

/// Runs `handler` on this service's thread.
template <class T>
vesk::Subscription Discovery::follow(VeskState* state, const char* complaint,
                                     std::function<void(const T&)> handler) {
    return vesk::observe<T>(state, [this, complaint, handler](const T& value) {
        if (!calls.post([handler, value] { handler(value); }, kQueueTimeoutMs)) {
            VESK_LOG_W(TAG, "%s", complaint);
        }
    });
}

Discovery::Discovery() {
    {
        const NetworkCoreLock lock;
        mdns_resp_init();
    }
    const vesk::Record<DeviceName> device_name{"device_name"};
    const vesk::Record<Wifi> wifi{"wifi"};
    const vesk::Record<UsbNetwork> usb{"usb_network"};

    // The name comes first, so that no interface is announced without it.
    name_changes_ = follow<DeviceNameInfo>(
        device_name_get_state(device_name.get()), "Device name change dropped",
        [this](const DeviceNameInfo& info) { rename(info.name); });
    wifi_changes_ = follow<WifiInfo>(
        wifi_get_state(wifi.get()), "Wireless network state dropped", [this](const WifiInfo& info) {
            const bool is_new = std::exchange(wifi_state_, info.state) != info.state;
            if (is_new && info.state == WifiStateConnected) discovery_netif_up(NetworkNetifWifi);
        });
    usb_changes_ =
        follow<UsbNetworkState>(usb_network_get_state(usb.get()), "USB network state dropped",
                                [this](UsbNetworkState state) {
                                    if (state == UsbNetworkStateUp) {
                                        discovery_netif_up(NetworkNetifUsb);
                                    }
                                });
}

void Discovery::discovery_netif_up(NetworkNetif which) {
    const NetworkCoreLock lock;
    netif* const interface = network_find_netif(which);
    VESK_LOG_D(TAG, "Network up: netif '%.2s'", interface->name);
    if (!std::exchange(netifs_[which], interface)) {
        const std::string host_name = discovery_host_name(device_name_);
        vesk_check(mdns_resp_add_netif(interface, host_name.c_str()) == ERR_OK);
        VESK_LOG_D(TAG, "Added netif '%.2s' with name '%s'", interface->name, host_name.c_str());
        for (DiscoveryServiceInfo& info : services_) {
            discovery_bind_service_to_netif(info, interface);
        }
    }
    mdns_resp_announce(interface);
    VESK_LOG_D(TAG, "Announced to netif '%.2s'", interface->name);
}

void Discovery::rename(const char* device_name) {
    if (std::exchange(device_name_, device_name) == device_name) return;
    const std::string host_name = discovery_host_name(device_name_);
    const NetworkCoreLock lock;
    for (netif* const interface : netifs_) {
        if (!interface) continue;
        mdns_resp_rename_netif(interface, host_name.c_str());
        mdns_resp_announce(interface);
        VESK_LOG_D(TAG, "Renamed netif '%.2s' to '%s' & re-announced", interface->name,
                   host_name.c_str());
    }
}

void Discovery::add_service(DiscoveryServiceInfo info) {
    DiscoveryServiceInfo& added = services_.emplace_back(std::move(info));
    const NetworkCoreLock lock;
    for (netif* const interface : netifs_) {
        if (interface) discovery_bind_service_to_netif(added, interface);
    }
    VESK_LOG_I(TAG, "Service added: '%s'", added.name.c_str());
}

int32_t discovery_srv(void*) {
    const auto discovery = std::make_unique<Discovery>();
    vesk_record_create("discovery", discovery.get());
    discovery->event_loop.run();
    return 0;
}

bool discovery_add_service(Discovery* discovery, DiscoveryServiceInfo info) {
    vesk_check(discovery && !info.name.empty() && !info.service.empty());
    return discovery->calls.post(
        [discovery, info = std::move(info)] { discovery->add_service(info); }, kQueueTimeoutMs);
}

std::string discovery_host_name(std::string_view device_name) {
    std::string host_name;
    for (const char c : device_name) {
        if (c >= 'A' && c <= 'Z') host_name += static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) host_name += c;
    }
    return host_name.empty() ? "kelmostrip" : host_name;
}
