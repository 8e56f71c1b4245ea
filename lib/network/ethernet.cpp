#include "lib/network/ethernet.h"

#include "lib/vesk/vesk.h"

#include <lwip/etharp.h>
#include <lwip/memp.h>
#include <lwip/netif.h>
#include <lwip/pbuf.h>
#include <lwip/prot/ip4.h>
#include <lwip/stats.h>
#include <lwip/tcpip.h>
#include <netif/ethernet.h>

namespace {

constexpr char TAG[] = "Ethernet";

/// lwIP takes a packet for any of its addresses on any interface, whereas servers trust a client
/// for the address that it has reached (the USB link's) or comes from (the loopback's).
bool claims_foreign_trust(const pbuf* chain, const netif* interface) {
    eth_hdr link{};
    ip_hdr packet{};
    pbuf_copy_partial(chain, &link, SIZEOF_ETH_HDR, 0);
    pbuf_copy_partial(chain, &packet, IP_HLEN, SIZEOF_ETH_HDR);
    if (link.type != PP_HTONS(ETHTYPE_IP)) return false;

    const ip4_addr_t source{packet.src.addr};
    const netif* usb = network_find_netif(NetworkNetifUsb);
    return ip4_addr_isloopback(&source) ||
           (usb && interface != usb && packet.dest.addr == netif_ip4_addr(usb)->addr);
}

/// Anybody may send to the Wi-Fi interface. A frame waits in lwIP's input queue, and what lwIP
/// keeps of it (a segment out of order, data that an application has yet to read) holds its pool
/// buffer. So Wi-Fi frames are taken only while each of the two is at least half free, which the
/// USB link then always has to itself.
bool has_room_for(const netif* interface) {
    if (!network_netif_is(interface, NetworkNetifWifi)) return true;
    const stats_mem& buffers = *lwip_stats.memp[MEMP_PBUF_POOL];
    const stats_mem& queued = *lwip_stats.memp[MEMP_TCPIP_MSG_INPKT];
    return buffers.used < buffers.avail / 2 && queued.used < TCPIP_MBOX_SIZE / 2;
}

/// On lwIP's thread.
err_t filtered_input(pbuf* chain, netif* interface) {
    if (!claims_foreign_trust(chain, interface)) return ethernet_input(chain, interface);
    pbuf_free(chain);
    return ERR_OK;
}

} // namespace

void network_ethernet_init(netif* interface, NetworkNetif which, uint16_t mtu) {
    network_netif_assign_name(interface, which);
    interface->mtu = mtu;
    interface->hwaddr_len = ETH_HWADDR_LEN;
    interface->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHARP | NETIF_FLAG_IGMP;
    interface->output = etharp_output;
}

int network_ethernet_input(netif* interface, std::span<const uint8_t> frame) {
    if (frame.empty()) {
        VESK_LOG_W(TAG, "data_size == 0");
        return ERR_ARG;
    }
    const auto size = static_cast<uint16_t>(frame.size());
    pbuf* chain =
        has_room_for(interface) ? pbuf_alloc(PBUF_RAW, size + ETH_PAD_SIZE, PBUF_POOL) : nullptr;
    if (!chain) {
        VESK_LOG_T(TAG, "pbuf_alloc() failed");
        return ERR_BUF;
    }
    err_t error = pbuf_take_at(chain, frame.data(), size, ETH_PAD_SIZE);
    if (error != ERR_OK) {
        VESK_LOG_D(TAG, "pbuf_take() failed with error: %d", error);
    } else if (error = tcpip_inpkt(chain, interface, filtered_input); error != ERR_OK) {
        VESK_LOG_D(TAG, "netif->input() failed with error: %d", error);
    }
    if (error != ERR_OK) pbuf_free(chain);
    return error;
}

uint16_t network_ethernet_frame_size(const pbuf* chain) {
    return chain->tot_len - ETH_PAD_SIZE;
}

uint16_t network_ethernet_copy_frame(const pbuf* chain, uint8_t* destination) {
    return pbuf_copy_partial(chain, destination, network_ethernet_frame_size(chain), ETH_PAD_SIZE);
}
