#include "applications/services/usb_network/usb_network.h"

#include "applications/services/usb_network/usb_network_settings.h"
#include "lib/dhcp_server/dhcp_server.h"
#include "lib/network/ethernet.h"
#include "vesk_hal/usb.h"
#include "vesk_hal/version.h"

#include <lwip/apps/lwiperf.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/tcpip.h>
#include <tusb.h>

#include <algorithm>
#include <atomic>

struct UsbNetwork {
    vesk::Record<Network> network{"network"};
    UsbNetworkSettings settings = usb_network_settings_load();
    struct netif netif {};
    DhcpServerConfig dhcp_config{.netif = &netif, .domain = "usb", .max_lease_count = 3};
    vesk::State<UsbNetworkState> state;
    /// A frame found the NCM class full.
    std::atomic<bool> output_refused = false;
};

namespace {

constexpr char TAG[] = "UsbNet";
constexpr char kGlueTag[] = "UsbGlue";

constexpr uint8_t kUsbPort = 0;
constexpr int kDhcpStartAttempts = 10;

/// TinyUSB's callbacks carry no context.
UsbNetwork* instance = nullptr;

err_t link_output(netif*, pbuf* chain) {
    // The class has no lock, and the USB thread would otherwise preempt this one inside it.
    const vesk::CriticalSection critical;
    if (!tud_mounted()) return ERR_IF;
    if (!tud_network_can_xmit(network_ethernet_frame_size(chain))) {
        instance->output_refused = true;
        return ERR_IF;
    }
    tud_network_xmit(chain, 0);
    return ERR_OK;
}

/// TCP keeps a refused segment, but left to itself would try again only half a second later.
void resume_output() {
    if (instance->output_refused.exchange(false)) {
        const NetworkCoreLock lock;
        tcp_txnow();
    }
}

err_t init_interface(netif* interface) {
    network_ethernet_init(interface, NetworkNetifUsb, CFG_TUD_NET_MTU);
    interface->linkoutput = link_output;
    // The device's MAC address goes to the host's end of the link, so this end needs another.
    std::copy_n(vesk_hal_version_get_usb_mac(), kVeskHalUsbMacSize, interface->hwaddr);
    interface->hwaddr[kVeskHalUsbMacSize - 1] ^= 1;
    return ERR_OK;
}

void add_interface(UsbNetwork& usb) {
    const auto to_lwip = [](const UsbNetworkIpAddress& bytes) {
        return ip4_addr_t{__builtin_bit_cast(uint32_t, bytes)};
    };
    const ip4_addr_t address = to_lwip(usb.settings.ip_config.address);
    const ip4_addr_t netmask = to_lwip(usb.settings.ip_config.netmask);
    const ip4_addr_t gateway = to_lwip(usb.settings.ip_config.gateway);

    const NetworkCoreLock lock;
    vesk_check(
        netif_add(&usb.netif, &address, &netmask, &gateway, &usb, init_interface, tcpip_input));
    lwiperf_start_tcp_server_default(nullptr, nullptr);
}

void start_dhcp_server() {
    for (int attempt = 0; attempt < kDhcpStartAttempts; ++attempt) {
        if (dhserv_init(&instance->dhcp_config)) return;
    }
    VESK_LOG_E(TAG, "Failed to start DHCP server");
}

void set_link(UsbNetworkState state, const char* reason) {
    VESK_LOG_I(kGlueTag, "%s", reason);
    if (const NetworkCoreLock lock; state == UsbNetworkStateUp) {
        netif_set_up(&instance->netif);
        netif_set_link_up(&instance->netif);
        start_dhcp_server();
    } else {
        dhserv_deinit();
        netif_set_link_down(&instance->netif);
        netif_set_down(&instance->netif);
    }
    instance->state.set(state);
}

} // namespace

int32_t usb_srv(void*) {
    vesk_check(!instance);
    UsbNetwork usb;
    instance = &usb;
    add_interface(usb);
    usb.state.set(UsbNetworkStateDown);
    vesk_record_create("usb_network", &usb);

    vesk_hal_usb_set_irq([](void*) { tusb_int_handler(kUsbPort, true); }, nullptr);
    vesk_thread_set_current_priority(VeskThreadPriorityHigh);
    const tusb_rhport_init_t as_device{.role = TUSB_ROLE_DEVICE, .speed = TUSB_SPEED_AUTO};
    vesk_check(tusb_rhport_init(kUsbPort, &as_device));
    while (true) {
        tud_task();
        resume_output();
    }
}

VeskState* usb_network_get_state(UsbNetwork* usb_network) {
    vesk_check(usb_network);
    return usb_network->state.handle();
}

void tud_mount_cb() {
    set_link(UsbNetworkStateUp, "Mounted");
}

void tud_umount_cb() {
    set_link(UsbNetworkStateDown, "Unmounted");
}

void tud_suspend_cb(bool /*remote_wakeup_enabled*/) {
    set_link(UsbNetworkStateDown, "Suspended");
}

void tud_resume_cb() {
    set_link(UsbNetworkStateUp, "Resumed");
}

bool tud_network_recv_cb(const uint8_t* frame, uint16_t size) {
    network_ethernet_input(&instance->netif, {frame, size});
    tud_network_recv_renew();
    return true;
}

uint16_t tud_network_xmit_cb(uint8_t* destination, void* chain, uint16_t) {
    return network_ethernet_copy_frame(static_cast<const pbuf*>(chain), destination);
}
