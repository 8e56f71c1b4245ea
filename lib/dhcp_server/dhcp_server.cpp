#include "lib/dhcp_server/dhcp_server.h"

#include "lib/dhcp_server/dhcp_responder.h"
#include "lib/network/neighbours.h"
#include "lib/vesk/vesk.h"

#include <lwip/udp.h>

namespace {

using Packet = vesk::Owned<pbuf, pbuf_free>;
using Lease = DhcpResponder::DhcpServerEntry;

bool is_held(const Lease& lease) {
    return lease.mac != DhcpResponder::Mac{};
}

/// A leased host's address and MAC are pinned in the ARP table for as long as the lease holds
/// them, so that neither a neighbour on another link nor one that claims its address here can
/// take its place.
class LeasePins {
public:
    ~LeasePins() {
        for (const Lease& lease : pinned_) unpin(lease);
    }

    void follow(const std::vector<Lease>& leases) {
        pinned_.resize(leases.size());
        for (size_t i = 0; i < leases.size(); ++i) {
            if (pinned_[i] == leases[i]) continue;
            unpin(pinned_[i]);
            pinned_[i] = leases[i];
            if (is_held(pinned_[i])) network_pin_neighbour(pinned_[i].addr, pinned_[i].mac);
        }
    }

private:
    static void unpin(const Lease& lease) {
        if (is_held(lease)) network_unpin_neighbour(lease.addr);
    }

    std::vector<Lease> pinned_;
};

struct DhcpServer {
    netif* interface;
    DhcpResponder responder;
    vesk::Owned<udp_pcb, udp_remove> socket{udp_new()};
    LeasePins pins{};
};

constinit std::optional<DhcpServer> server;

void on_datagram(void*, udp_pcb* socket, pbuf* chain, const ip_addr_t*, uint16_t source_port) {
    const Packet datagram{chain};
    DhcpMessage request;
    const uint16_t size = pbuf_copy_partial(chain, request.data(), request.size(), 0);
    const auto reply = server->responder.answer(ByteView{request}.first(size));
    // Even a request that gets no answer may have given up its lease.
    server->pins.follow(server->responder.leases());
    if (!reply) return;
    if (const Packet packet{pbuf_alloc(PBUF_TRANSPORT, reply->size(), PBUF_RAM)}) {
        pbuf_take(packet.get(), reply->data(), reply->size());
        udp_sendto_if(socket, packet.get(), IP_ADDR_BROADCAST, source_port, server->interface);
    }
}

} // namespace

bool dhserv_init(const DhcpServerConfig* config) {
    vesk_check(config && config->netif);
    dhserv_deinit();
    netif* interface = config->netif;
    DhcpServer fresh{interface, {*config, interface->ip_addr.addr, interface->netmask.addr}};
    udp_pcb* socket = fresh.socket.get();
    if (!socket || udp_bind(socket, IP_ADDR_ANY, config->port) != ERR_OK) return false;
    udp_bind_netif(socket, interface);
    udp_recv(socket, on_datagram, nullptr);
    server.emplace(std::move(fresh));
    return true;
}

void dhserv_deinit() {
    server.reset();
}
