#include "lib/network/network.h"

#include "lib/dhcp_server/dhcp_server.h"
#include "lib/network/ethernet.h"
#include "lib/network/mongoose_dns.h"
#include "lib/network/mongoose_loop.h"
#include "lib/network/mongoose_port.h"
#include "lib/network/sequence_numbers.h"
#include "lib/product/product.h"
#include "sim/core/options.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"

#include <lwip/api.h>
#include <lwip/etharp.h>
#include <lwip/inet_chksum.h>
#include <lwip/memp.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/sockets.h>
#include <lwip/stats.h>
#include <lwip/tcp.h>
extern "C" {
#include <lwip/priv/sockets_priv.h>
}
#include <lwip/tcpip.h>
#include <lwip/udp.h>

#include <cstring>

namespace {

MongooseDns& start_network() {
    network_start();
    auto* dns = new MongooseDns;
    vesk_record_create("mongoose_dns", dns);
    return *dns;
}

/// A loop on a thread of its own, asleep.
struct Service {
    Service() {
        thread.start();
        vesk_delay_tick(10);
    }
    ~Service() { loop->stop(); }

    MongooseLoop* loop = nullptr;
    vesk::Thread thread{"Service", 4096, [this] {
                            MongooseLoop own{4};
                            loop = &own;
                            own.run();
                        }};
};

/// The body of the reply, through the loopback interface.
std::string http_get(const char* path) {
    std::optional<std::string> body;
    const auto on_event = [](mg_connection* connection, int event, void* data) {
        if (event != MG_EV_HTTP_MSG) return;
        const mg_str text = static_cast<mg_http_message*>(data)->body;
        static_cast<decltype(body)*>(connection->fn_data)->emplace(text.buf, text.len);
    };
    MongooseManager client;
    mg_printf(mg_http_connect(client.get(), "http://127.0.0.1", on_event, &body),
              "GET %s HTTP/1.1\r\n\r\n", path);
    for (const vesk::Deadline deadline{900}; !body && !deadline.expired();) client.poll(10);
    return body.value_or("(no reply)");
}

netif* add_interface(NetworkNetif which, const char* address) {
    const NetworkCoreLock lock;
    const ip4_addr_t own{ipaddr_addr(address)};
    const ip4_addr_t netmask{ipaddr_addr("255.255.255.0")};
    const auto init = [](netif* interface) -> err_t {
        interface->linkoutput = [](netif*, pbuf*) -> err_t { return ERR_OK; };
        return ERR_OK;
    };
    netif* interface = netif_add(new netif{}, &own, &netmask, nullptr, nullptr, init, tcpip_input);
    network_ethernet_init(interface, which, 1500);
    netif_set_up(interface);
    return interface;
}

/// An Ethernet frame with an empty datagram for port 9.
std::vector<uint8_t> datagram(const char* from, const char* to) {
    std::array<uint32_t, 7> packet{PP_HTONL(0x4500001C), 0,
                                   PP_HTONL(0x40110000), ipaddr_addr(from),
                                   ipaddr_addr(to),      PP_HTONL(0x00090009),
                                   PP_HTONL(0x00080000)};
    packet[2] |= inet_chksum(packet.data(), 20) << 16;
    std::vector<uint8_t> frame(14 + sizeof packet);
    frame[12] = 0x08;
    std::memcpy(&frame[14], packet.data(), sizeof packet);
    return frame;
}

uint16_t ones_complement_sum(std::span<const uint8_t> bytes, uint32_t sum = 0) {
    for (size_t i = 0; i < bytes.size(); i += 2) {
        sum += bytes[i] << 8 | (i + 1 < bytes.size() ? bytes[i + 1] : 0);
    }
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}

/// A TCP segment without options or data, to port 80.
struct Segment {
    uint16_t port = 0; // the peer's
    uint8_t flags = 0;
    uint32_t seqno = 0, ackno = 0;
};

/// An Ethernet frame that carries `segment` from `from` to `to`.
std::vector<uint8_t> frame_of(const char* from, const Segment& segment, const char* to) {
    std::vector<uint8_t> frame(14 + 40);
    frame[12] = 0x08;
    uint8_t* ip = &frame[14];
    const uint32_t source = ipaddr_addr(from), destination = ipaddr_addr(to);
    const std::array<uint8_t, 12> header{0x45, 0, 0, 40, 0, 0, 0x40, 0, 64, IP_PROTO_TCP};
    std::memcpy(ip, header.data(), header.size());
    std::memcpy(ip + 12, &source, 4);
    std::memcpy(ip + 16, &destination, 4);
    const uint16_t ip_sum = ~ones_complement_sum({ip, 20});
    ip[10] = ip_sum >> 8, ip[11] = ip_sum & 0xFF;

    tcp_hdr tcp{};
    tcp.src = lwip_htons(segment.port);
    tcp.dest = PP_HTONS(80);
    tcp.seqno = lwip_htonl(segment.seqno);
    tcp.ackno = lwip_htonl(segment.ackno);
    TCPH_HDRLEN_FLAGS_SET(&tcp, 5, segment.flags);
    tcp.wnd = PP_HTONS(4096);
    std::memcpy(ip + 20, &tcp, sizeof tcp);
    std::array<uint8_t, 12> pseudo{0, 0, 0, 0, 0, 0, 0, 0, 0, IP_PROTO_TCP, 0, 20};
    std::memcpy(&pseudo[0], ip + 12, 8);
    const uint16_t tcp_sum = ~ones_complement_sum({ip + 20, 20}, ones_complement_sum(pseudo));
    ip[36] = tcp_sum >> 8, ip[37] = tcp_sum & 0xFF;
    return frame;
}

/// An Ethernet frame that opens a TCP connection to port 80, and says no more.
std::vector<uint8_t> syn(const char* from, uint16_t port, const char* to) {
    return frame_of(from, {.port = port, .flags = TCP_SYN, .seqno = 1}, to);
}

/// A listener on port 80 that accepts whatever completes its handshake.
void listen_on_port_80(uint8_t backlog) {
    const NetworkCoreLock lock;
    tcp_pcb* socket = tcp_new();
    tcp_bind(socket, IP_ANY_TYPE, 80);
    tcp_accept(tcp_listen_with_backlog(socket, backlog),
               [](void*, tcp_pcb*, err_t) -> err_t { return ERR_OK; });
}

/// The connections under way with one of the interface's peers, from ports from `first_port` on.
size_t handshakes_on(netif* interface, uint16_t first_port = 0) {
    const NetworkCoreLock lock;
    size_t count = 0;
    for (const tcp_pcb* pcb = tcp_active_pcbs; pcb; pcb = pcb->next) {
        count += pcb->state == SYN_RCVD && ip_addr_eq(&pcb->local_ip, &interface->ip_addr) &&
                 pcb->remote_port >= first_port;
    }
    return count;
}

void open_connections(netif* interface, const char* from, const char* to, int count,
                      uint16_t first_port = 1) {
    for (int n = 0; n < count; ++n) {
        network_ethernet_input(interface, syn(from, static_cast<uint16_t>(first_port + n), to));
        vesk_delay_tick(1);
    }
}

using Mac = std::array<uint8_t, 6>;

/// An ARP request to `target` (a reply to it when `reply`), from `mac` with `address`.
std::vector<uint8_t> arp(const Mac& mac, const char* address, const char* target,
                         bool reply = false) {
    std::vector<uint8_t> frame(14 + 28);
    std::ranges::copy(mac, &frame[6]);
    frame[12] = 0x08, frame[13] = 0x06;
    const std::array<uint8_t, 8> header{0, 1, 8, 0, 6, 4, 0, static_cast<uint8_t>(reply ? 2 : 1)};
    std::ranges::copy(header, &frame[14]);
    std::ranges::copy(mac, &frame[22]);
    const uint32_t sender = ipaddr_addr(address), receiver = ipaddr_addr(target);
    std::memcpy(&frame[28], &sender, 4);
    std::memcpy(&frame[38], &receiver, 4);
    return frame;
}

/// A DHCP message of `type` from a host that has no address yet, asking for `requested`.
std::vector<uint8_t> dhcp(const Mac& mac, uint8_t type, const char* requested) {
    std::vector<uint8_t> message{1, 1, 6, 0, 1, 2, 3, 4};
    message.resize(236);
    std::ranges::copy(mac, &message[28]);
    message.insert(message.end(), {99, 130, 83, 99, 53, 1, type, 50, 4});
    const uint32_t address = ipaddr_addr(requested);
    message.insert(message.end(), reinterpret_cast<const uint8_t*>(&address),
                   reinterpret_cast<const uint8_t*>(&address) + 4);
    message.push_back(255);

    std::vector<uint8_t> frame(14 + 28);
    std::ranges::copy(mac, &frame[6]);
    frame[12] = 0x08;
    uint8_t* ip = &frame[14];
    const uint16_t length = static_cast<uint16_t>(28 + message.size());
    const std::array<uint8_t, 28> headers{0x45,
                                          0,
                                          static_cast<uint8_t>(length >> 8),
                                          static_cast<uint8_t>(length),
                                          0,
                                          0,
                                          0,
                                          0,
                                          64,
                                          IP_PROTO_UDP,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          255,
                                          255,
                                          255,
                                          255,
                                          0,
                                          68,
                                          0,
                                          67,
                                          static_cast<uint8_t>((length - 20) >> 8),
                                          static_cast<uint8_t>(length - 20),
                                          0,
                                          0};
    std::ranges::copy(headers, ip);
    const uint16_t ip_sum = ~ones_complement_sum({ip, 20});
    ip[10] = ip_sum >> 8, ip[11] = ip_sum & 0xFF;
    frame.insert(frame.end(), message.begin(), message.end());
    return frame;
}

/// The MAC that the ARP table holds for `address`, once it has one.
std::optional<Mac> neighbour(netif* interface, const char* address) {
    const NetworkCoreLock lock;
    const ip4_addr_t host{ipaddr_addr(address)};
    eth_addr* mac = nullptr;
    const ip4_addr_t* found = nullptr;
    if (etharp_find_addr(interface, &host, &mac, &found) < 0) return {};
    return std::to_array(mac->addr);
}

/// Wi-Fi peers that send a SYN, and whose SYN-ACK waits for an answer to ARP that never comes.
void flood_from_wifi(netif* wifi, int first_peer, int peers) {
    for (int peer = first_peer; peer < first_peer + peers; ++peer) {
        const std::string from = "192.168.1." + std::to_string(100 + peer % 150);
        network_ethernet_input(
            wifi, syn(from.c_str(), static_cast<uint16_t>(1000 + peer), "192.168.1.5"));
        vesk_delay_tick(1);
    }
}

size_t arp_queue_used() {
    const NetworkCoreLock lock;
    return lwip_stats.memp[MEMP_ARP_QUEUE]->used;
}

/// What the device sends over `interface`, as segments, from now on.
std::vector<Segment>& capture_segments(netif* interface) {
    static std::vector<Segment> sent;
    const NetworkCoreLock lock;
    interface->output = [](netif*, pbuf* packet, const ip4_addr_t*) -> err_t {
        tcp_hdr tcp{};
        pbuf_copy_partial(packet, &tcp, sizeof tcp, IP_HLEN);
        sent.push_back({lwip_ntohs(tcp.dest), static_cast<uint8_t>(TCPH_FLAGS(&tcp)),
                        lwip_ntohl(tcp.seqno), lwip_ntohl(tcp.ackno)});
        return ERR_OK;
    };
    netif_set_link_up(interface);
    return sent;
}

const tcp_pcb* time_wait_entry(uint16_t port) {
    const NetworkCoreLock lock;
    const tcp_pcb* pcb = tcp_tw_pcbs;
    while (pcb && pcb->remote_port != port) pcb = pcb->next;
    return pcb;
}

} // namespace

FIRMWARE_TEST(Ethernet, NoNeighbourPassesForUsbOrTheLoopback) {
    start_network();
    netif* wifi = add_interface(NetworkNetifWifi, "192.168.1.5");
    netif* usb = add_interface(NetworkNetifUsb, "10.0.4.20");
    static bool received;
    {
        const NetworkCoreLock lock;
        udp_pcb* socket = udp_new();
        udp_bind(socket, IP_ANY_TYPE, 9);
        const auto receive = [](void*, udp_pcb*, pbuf* chain, const ip_addr_t*, uint16_t) {
            received = pbuf_free(chain) > 0;
        };
        udp_recv(socket, receive, nullptr);
    }
    const auto arrives = [](netif* interface, const char* from, const char* to) {
        network_ethernet_input(interface, datagram(from, to));
        vesk_delay_tick(2);
        return std::exchange(received, false);
    };

    EXPECT_TRUE(arrives(usb, "10.0.4.21", "10.0.4.20"));
    EXPECT_TRUE(arrives(wifi, "192.168.1.9", "192.168.1.5"));
    EXPECT_FALSE(arrives(wifi, "192.168.1.9", "10.0.4.20"));
    EXPECT_FALSE(arrives(wifi, "127.0.0.1", "192.168.1.5"));
}

/// Handshakes that never end stand for every connection that a Wi-Fi peer opens and holds.
FIRMWARE_TEST(TcpAdmission, WifiPeersTakeAtMostHalfAndTheOwnerDisplacesThem) {
    start_network();
    netif* wifi = add_interface(NetworkNetifWifi, "192.168.1.5");
    netif* usb = add_interface(NetworkNetifUsb, "10.0.4.20");

    struct Case {
        uint8_t backlog;
        int from_wifi, from_usb;
        size_t wifi_kept, usb_kept;
    };
    for (const Case& c : {
             Case{8, 20, 0, 4, 0},         // half of a listener's backlog
             Case{8, 20, 8, 0, 8},         // the owner fills the rest, then takes Wi-Fi's half
             Case{255, 200, 0, 64, 0},     // half of the pool, however large the backlog
             Case{255, 200, 100, 28, 100}, // the owner takes Wi-Fi's half once the rest is full
         }) {
        SCOPED_TRACE(testing::Message() << c.backlog << " " << c.from_wifi << " " << c.from_usb);
        listen_on_port_80(c.backlog);
        open_connections(wifi, "192.168.1.9", "192.168.1.5", c.from_wifi);
        open_connections(usb, "10.0.4.21", "10.0.4.20", c.from_usb);
        EXPECT_EQ(handshakes_on(wifi), c.wifi_kept);
        EXPECT_EQ(handshakes_on(usb), c.usb_kept);

        const NetworkCoreLock lock;
        while (tcp_active_pcbs) tcp_abort(tcp_active_pcbs);
        tcp_close(reinterpret_cast<tcp_pcb*>(tcp_listen_pcbs.listen_pcbs));
    }
}

/// A client's handshake ends within moments, a flood's never.
FIRMWARE_TEST(TcpAdmission, AWifiPeersHandshakeDisplacesOnlyOneThatHasWaitedLong) {
    start_network();
    netif* wifi = add_interface(NetworkNetifWifi, "192.168.1.5");
    listen_on_port_80(8);
    open_connections(wifi, "192.168.1.9", "192.168.1.5", 20, 100);
    open_connections(wifi, "192.168.1.9", "192.168.1.5", 20, 200);
    EXPECT_EQ(handshakes_on(wifi, 100), 4U);
    EXPECT_EQ(handshakes_on(wifi, 200), 0U);

    vesk_delay_tick(1500);
    open_connections(wifi, "192.168.1.9", "192.168.1.5", 20, 300);
    EXPECT_EQ(handshakes_on(wifi, 100), 4U);
    EXPECT_EQ(handshakes_on(wifi, 300), 4U);
}

/// Both links share lwIP's ARP table, whose ten entries would otherwise go to whoever asks last.
FIRMWARE_TEST(Neighbours, WifiPeersThatNeverAnswerKeepToTheirShare) {
    start_network();
    netif* wifi = add_interface(NetworkNetifWifi, "192.168.1.5");
    netif* usb = add_interface(NetworkNetifUsb, "10.0.4.20");
    {
        const NetworkCoreLock lock;
        netif_set_link_up(wifi);
        netif_set_link_up(usb);
    }
    listen_on_port_80(255);
    const Mac host{2, 0, 0, 0, 0, 21};
    network_ethernet_input(usb, arp(host, "10.0.4.21", "10.0.4.20"));
    vesk_delay_tick(2);
    ASSERT_EQ(neighbour(usb, "10.0.4.21"), host);

    flood_from_wifi(wifi, 0, 150);
    EXPECT_EQ(neighbour(usb, "10.0.4.21"), host);

    // The rest of the USB link's share is there for its other hosts, flood or not.
    for (const char* other : {"10.0.4.22", "10.0.4.23"}) {
        open_connections(usb, other, "10.0.4.20", 1);
        network_ethernet_input(usb, arp({2, 0, 0, 0, 0, 9}, other, "10.0.4.20", true));
        flood_from_wifi(wifi, 150, 50);
    }
    vesk_delay_tick(1500);
    flood_from_wifi(wifi, 0, 150);
    for (const char* address : {"10.0.4.21", "10.0.4.22", "10.0.4.23"}) {
        EXPECT_TRUE(neighbour(usb, address)) << address;
    }
    // Seven entries are left to Wi-Fi, each of which queues at most three SYN-ACKs.
    EXPECT_LE(arp_queue_used(), 7U * ARP_QUEUE_LEN);

    // And Wi-Fi still learns a peer that answers, in place of one of its own that did not.
    network_ethernet_input(wifi, arp({2, 0, 0, 0, 0, 7}, "192.168.1.7", "192.168.1.5"));
    vesk_delay_tick(2);
    EXPECT_TRUE(neighbour(wifi, "192.168.1.7"));
}

/// The lease is what we trust of the USB host, not what anybody on the link says.
FIRMWARE_TEST(Neighbours, TheUsbHostsEntryFollowsItsLease) {
    start_network();
    netif* usb = add_interface(NetworkNetifUsb, "10.0.4.20");
    {
        const NetworkCoreLock lock;
        netif_set_link_up(usb);
        const DhcpServerConfig config{.netif = usb, .max_lease_count = 3};
        ASSERT_TRUE(dhserv_init(&config));
    }
    const Mac host{2, 0, 0, 0, 0, 1}, impostor{2, 0, 0, 0, 0, 66};
    const auto lease = [&](const Mac& mac, const char* address) {
        network_ethernet_input(usb, dhcp(mac, 3, address));
        vesk_delay_tick(2);
    };
    lease(host, "10.0.4.21");
    EXPECT_EQ(neighbour(usb, "10.0.4.21"), host);
    network_ethernet_input(usb, arp(impostor, "10.0.4.21", "10.0.4.20", true));
    network_ethernet_input(usb, arp(impostor, "10.0.4.21", "10.0.4.20"));
    vesk_delay_tick(2);
    EXPECT_EQ(neighbour(usb, "10.0.4.21"), host);

    lease(host, "10.0.4.22"); // a host that moves gives up its old address
    EXPECT_EQ(neighbour(usb, "10.0.4.21"), std::nullopt);
    EXPECT_EQ(neighbour(usb, "10.0.4.22"), host);
    lease(impostor, "10.0.4.22"); // held by another
    EXPECT_EQ(neighbour(usb, "10.0.4.22"), host);

    {
        const NetworkCoreLock lock;
        dhserv_deinit();
    }
    EXPECT_EQ(neighbour(usb, "10.0.4.22"), std::nullopt);
}

/// The device closes first, so its end waits in TIME-WAIT; then a segment comes from the same
/// port. A reset ends the entry only when it answers the old connection's ACK exactly, as a client
/// does whose new SYN lies before the old connection's end; its next SYN then opens.
FIRMWARE_TEST(TcpTimeWait, OnlyASynBeyondTheOldConnectionOrAResetOfItsNextNumberEndsIt) {
    start_network();
    netif* usb = add_interface(NetworkNetifUsb, "10.0.4.20");
    std::vector<Segment>& sent = capture_segments(usb);
    static tcp_pcb* accepted;
    const auto send = [usb](const Segment& segment) {
        network_ethernet_input(usb, frame_of("10.0.4.21", segment, "10.0.4.20"));
        vesk_delay_tick(1);
    };

    // Near the end of the sequence space, so that "beyond" has to wrap around.
    constexpr uint32_t kFirst = 0xFFFFFF00, kNext = kFirst + 2;
    constexpr uint8_t kSyn = TCP_SYN, kAck = TCP_ACK, kRst = TCP_RST, kFin = TCP_FIN;
    struct Case {
        uint8_t flags;
        uint32_t seqno;
        bool still_listening;
        uint8_t reply; // 0: none
        bool opens;
    };
    for (const Case& c : {
             Case{kSyn, kNext + 100'000, true, kSyn | kAck, true},
             Case{kSyn, kNext + 1, true, kSyn | kAck, true},
             Case{kSyn, kNext, true, kRst | kAck, false},
             Case{kSyn, kNext - 100'000, true, kAck, false},
             Case{kSyn | kAck, kNext + 100'000, true, kAck, false},
             Case{kRst, kNext, true, 0, true},
             Case{kRst | kAck, kNext, true, 0, true},
             Case{kRst, kNext + 1, true, 0, false},
             Case{kRst, kNext - 1, true, 0, false},
             Case{kRst, kNext + 1000, true, 0, false}, // in the window
             Case{kRst, kNext + 100'000, true, 0, false},
             Case{kFin | kAck, kNext - 1, true, kAck, false}, // its last ACK was lost
             Case{kSyn, kNext + 100'000, false, kAck, false},
         }) {
        SCOPED_TRACE(testing::Message() << int{c.flags} << " " << c.seqno - kNext);
        {
            const NetworkCoreLock lock;
            tcp_pcb* socket = tcp_new();
            tcp_bind(socket, IP_ANY_TYPE, 80);
            tcp_accept(tcp_listen(socket), [](void*, tcp_pcb* pcb, err_t) -> err_t {
                accepted = pcb;
                return ERR_OK;
            });
        }
        constexpr uint16_t kPort = 40000;
        sent.clear();
        send({kPort, TCP_SYN, kFirst});
        ASSERT_EQ(sent.size(), 1U);
        const uint32_t first_sent = sent[0].seqno;
        send({kPort, TCP_ACK, kFirst + 1, first_sent + 1});
        ASSERT_TRUE(accepted);
        {
            const NetworkCoreLock lock;
            tcp_close(std::exchange(accepted, nullptr));
        }
        send({kPort, TCP_FIN | TCP_ACK, kFirst + 1, first_sent + 2});
        ASSERT_TRUE(time_wait_entry(kPort));
        if (!c.still_listening) {
            const NetworkCoreLock lock;
            tcp_close(reinterpret_cast<tcp_pcb*>(tcp_listen_pcbs.listen_pcbs));
        }

        sent.clear();
        send({kPort, c.flags, c.seqno, first_sent + 2});
        EXPECT_EQ(sent.empty() ? 0 : sent[0].flags, c.reply);
        EXPECT_EQ(time_wait_entry(kPort) == nullptr, c.opens);
        uint32_t opening = c.seqno;
        if (c.opens && c.flags & kRst) {
            // The client's SYN again, which the entry had answered with the old connection's ACK.
            opening = kNext - 100'000;
            sent.clear();
            send({kPort, TCP_SYN, opening});
            EXPECT_EQ(sent.empty() ? 0 : sent[0].flags, kSyn | kAck);
        }
        if (c.opens && !sent.empty()) {
            EXPECT_EQ(sent[0].ackno, opening + 1);
            const auto beyond_the_old = static_cast<int32_t>(sent[0].seqno - (first_sent + 2));
            if (!(c.flags & kRst)) {
                EXPECT_GT(beyond_the_old, 0);
            }
            EXPECT_EQ(handshakes_on(usb), 1U);
            send({kPort, TCP_ACK, opening + 1, sent[0].seqno + 1});
            EXPECT_TRUE(accepted);
        }

        const NetworkCoreLock lock;
        accepted = nullptr;
        while (tcp_active_pcbs) tcp_abort(tcp_active_pcbs);
        while (tcp_tw_pcbs) tcp_abort(tcp_tw_pcbs);
        if (c.still_listening) tcp_close(reinterpret_cast<tcp_pcb*>(tcp_listen_pcbs.listen_pcbs));
    }
}

/// A peer of one link, and the device's address there.
struct Peer {
    netif* link;
    const char* from;
    const char* to;
};

/// A connection from `port` to port 80, brought by the segments that the peer and the listener's
/// application exchange into `state`: a live one, or one that the application (or, for LAST-ACK,
/// the peer) has closed first. The device's segments go to `sent`.
void open_in_state(const Peer& peer, uint16_t port, tcp_state state, std::vector<Segment>& sent) {
    const auto send = [&](uint8_t flags, uint32_t seqno, uint32_t ackno) {
        network_ethernet_input(peer.link,
                               frame_of(peer.from, {port, flags, seqno, ackno}, peer.to));
        vesk_delay_tick(1);
    };
    constexpr uint32_t kFirst = 1000;
    send(TCP_SYN, kFirst, 0);
    const auto syn_ack = std::ranges::find_if(sent, [port](const Segment& segment) {
        return segment.port == port && segment.flags == (TCP_SYN | TCP_ACK);
    });
    ASSERT_NE(syn_ack, sent.end());
    const uint32_t ours = syn_ack->seqno + 1; // the first byte after our SYN
    send(TCP_ACK, kFirst + 1, ours);
    const auto close_ours = [port] {
        const NetworkCoreLock lock;
        tcp_pcb* pcb = tcp_active_pcbs;
        while (pcb && pcb->remote_port != port) pcb = pcb->next;
        ASSERT_TRUE(pcb);
        tcp_close(pcb);
    };
    switch (state) {
    case ESTABLISHED: break;
    case TIME_WAIT:
        close_ours();
        send(TCP_FIN | TCP_ACK, kFirst + 1, ours + 1);
        break;
    case FIN_WAIT_2:
        close_ours();
        send(TCP_ACK, kFirst + 1, ours + 1);
        break;
    case CLOSING: // both at once: the peer's FIN has not yet seen ours
        close_ours();
        send(TCP_FIN | TCP_ACK, kFirst + 1, ours);
        break;
    case LAST_ACK: // a listener without a receive callback closes at the peer's FIN
        send(TCP_FIN | TCP_ACK, kFirst + 1, ours);
        break;
    default: FAIL() << "no way to " << tcp_debug_state_str(state);
    }
}

/// Where a connection from `port` stands, if the device holds one.
std::optional<tcp_state> state_of(uint16_t port) {
    const NetworkCoreLock lock;
    for (const tcp_pcb* list : {tcp_active_pcbs, tcp_tw_pcbs}) {
        for (const tcp_pcb* pcb = list; pcb; pcb = pcb->next) {
            if (pcb->remote_port == port) return pcb->state;
        }
    }
    return {};
}

/// At a full pool, a newcomer of either link takes the place of a connection that lwIP would
/// recycle, whichever link holds it: the longest in TIME-WAIT, then the longest quiet of the other
/// closed ones. A Wi-Fi peer at its half of the pool recycles only Wi-Fi's, and never takes an
/// owner's live connection; a live Wi-Fi connection gives way to the owner only when nothing that
/// could be recycled is left.
FIRMWARE_TEST(TcpAdmission, AtAFullPoolANewcomerTakesTheOldestClosedConnectionOfEitherLink) {
    start_network();
    const Peer wifi{add_interface(NetworkNetifWifi, "192.168.1.5"), "192.168.1.9", "192.168.1.5"};
    const Peer usb{add_interface(NetworkNetifUsb, "10.0.4.20"), "10.0.4.21", "10.0.4.20"};
    std::vector<Segment>& sent = capture_segments(wifi.link);
    capture_segments(usb.link);
    listen_on_port_80(255);

    struct Group {
        const Peer* peer;
        tcp_state state;
        int count;
    };
    constexpr int kRefused = -1;
    struct Case {
        std::vector<Group> pool; // the oldest first
        const Peer* newcomer;
        int gives_way; // the group that loses a connection to the newcomer
    };
    const Case cases[] = {
        // The owner's polling has filled the pool with TIME-WAIT.
        {{{&usb, TIME_WAIT, 128}}, &wifi, 0},
        {{{&usb, TIME_WAIT, 128}}, &usb, 0},
        {{{&wifi, ESTABLISHED, 32}, {&usb, TIME_WAIT, 96}}, &usb, 1},
        // TIME-WAIT first, then the other closed ones, the owner's too, oldest first.
        {{{&usb, FIN_WAIT_2, 32}, {&usb, TIME_WAIT, 32}, {&usb, ESTABLISHED, 64}}, &wifi, 1},
        {{{&wifi, ESTABLISHED, 32},
          {&usb, LAST_ACK, 16},
          {&usb, CLOSING, 16},
          {&usb, ESTABLISHED, 64}},
         &wifi,
         1},
        {{{&usb, ESTABLISHED, 64},
          {&wifi, CLOSING, 16},
          {&wifi, LAST_ACK, 16},
          {&wifi, ESTABLISHED, 32}},
         &usb,
         1},
        // Wi-Fi at its half of the pool recycles only its own.
        {{{&wifi, TIME_WAIT, 64}, {&usb, ESTABLISHED, 64}}, &wifi, 0},
        {{{&wifi, TIME_WAIT, 64}, {&usb, ESTABLISHED, 64}}, &usb, 0},
        {{{&usb, TIME_WAIT, 32},
          {&wifi, LAST_ACK, 16},
          {&wifi, ESTABLISHED, 48},
          {&usb, ESTABLISHED, 32}},
         &wifi,
         1},
        {{{&wifi, ESTABLISHED, 64}, {&usb, TIME_WAIT, 64}}, &wifi, kRefused},
        {{{&wifi, ESTABLISHED, 64}, {&usb, TIME_WAIT, 64}}, &usb, 1},
        // Nothing closed: the owner's live connections stay, Wi-Fi's give way to the owner.
        {{{&wifi, ESTABLISHED, 32}, {&usb, ESTABLISHED, 96}}, &wifi, kRefused},
        {{{&wifi, ESTABLISHED, 32}, {&usb, ESTABLISHED, 96}}, &usb, 0},
    };
    for (const Case& c : cases) {
        std::string pool;
        for (const Group& group : c.pool) {
            pool += std::string(group.peer == &wifi ? " wifi " : " usb ") +
                    tcp_debug_state_str(group.state) + " " + std::to_string(group.count);
        }
        SCOPED_TRACE(pool + (c.newcomer == &wifi ? ", wifi" : ", usb") + " newcomer");
        sent.clear();
        const auto port_of = [](size_t group, int n) {
            return static_cast<uint16_t>(10'000 + 1000 * group + n);
        };
        for (size_t group = 0; group < c.pool.size(); ++group) {
            for (int n = 0; n < c.pool[group].count; ++n) {
                open_in_state(*c.pool[group].peer, port_of(group, n), c.pool[group].state, sent);
                ASSERT_EQ(state_of(port_of(group, n)), c.pool[group].state) << n;
            }
            vesk_delay_tick(600); // a tick of lwIP's slow timer apart
        }
        ASSERT_EQ(lwip_stats.memp[MEMP_TCP_PCB]->used, MEMP_NUM_TCP_PCB);

        constexpr uint16_t kNewcomer = 60'000;
        network_ethernet_input(c.newcomer->link, syn(c.newcomer->from, kNewcomer, c.newcomer->to));
        vesk_delay_tick(1);
        EXPECT_EQ(state_of(kNewcomer).has_value(), c.gives_way != kRefused);
        std::vector<int> kept, expected;
        for (size_t group = 0; group < c.pool.size(); ++group) {
            int count = 0;
            for (int n = 0; n < c.pool[group].count; ++n) {
                count += state_of(port_of(group, n)).has_value();
            }
            kept.push_back(count);
            expected.push_back(c.pool[group].count - (static_cast<int>(group) == c.gives_way));
        }
        EXPECT_EQ(kept, expected);

        const NetworkCoreLock lock;
        while (tcp_active_pcbs) tcp_abort(tcp_active_pcbs);
        while (tcp_tw_pcbs) tcp_abort(tcp_tw_pcbs);
    }
}

/// How far apart two sequence numbers lie, whichever comes first.
uint32_t apart(uint32_t a, uint32_t b) {
    return std::min(a - b, b - a);
}

/// A handshake's first number is a clock in 4 µs steps plus a keyed hash of the addresses and
/// ports: it grows by 250 a millisecond, each port's lies far from another's, and a new key (as at
/// the next boot) moves them far from where they were.
FIRMWARE_TEST(TcpSequenceNumbers, FollowTheClockForEachPortAndMoveWithTheKey) {
    start_network();
    netif* usb = add_interface(NetworkNetifUsb, "10.0.4.20");
    std::vector<Segment>& sent = capture_segments(usb);
    listen_on_port_80(255);
    struct Handshake {
        uint32_t number, tick;
    };
    const auto handshake = [&](uint16_t port) {
        sent.clear();
        const uint32_t tick = vesk_get_tick();
        network_ethernet_input(usb, syn("10.0.4.21", port, "10.0.4.20"));
        vesk_delay_tick(1);
        network_ethernet_input(usb, frame_of("10.0.4.21", {port, TCP_RST, 2}, "10.0.4.20"));
        vesk_delay_tick(1);
        EXPECT_EQ(sent.size(), 1U);
        EXPECT_EQ(handshakes_on(usb), 0U);
        return Handshake{sent.empty() ? 0 : sent[0].seqno, tick};
    };
    // As much as the clock adds in four seconds.
    constexpr uint32_t kFar = 1U << 20;

    std::vector<Handshake> first;
    for (const uint16_t port : {40000, 40001, 40002, 40003}) first.push_back(handshake(port));
    for (size_t a = 0; a < first.size(); ++a) {
        for (size_t b = a + 1; b < first.size(); ++b) {
            EXPECT_GT(apart(first[a].number, first[b].number), kFar) << a << " " << b;
        }
    }

    vesk_delay_tick(60'000);
    const Handshake later = handshake(40000);
    const uint32_t clock = 250 * (later.tick - first[0].tick);
    EXPECT_LE(apart(later.number - first[0].number, clock), 250U) << later.number - first[0].number;

    {
        const NetworkCoreLock lock;
        network_key_sequence_numbers();
    }
    const Handshake rekeyed = handshake(40000);
    const uint32_t expected_unkeyed = later.number + 250 * (rekeyed.tick - later.tick);
    EXPECT_GT(apart(rekeyed.number, expected_unkeyed), kFar);
}

/// A connection over the loopback interface, both ends in this thread.
struct LoopbackConnection {
    explicit LoopbackConnection(int listener) {
        sockaddr_in address{.sin_len = sizeof address,
                            .sin_family = AF_INET,
                            .sin_port = PP_HTONS(80),
                            .sin_addr = {PP_HTONL(INADDR_LOOPBACK)}};
        client = lwip_socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(lwip_connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        server = lwip_accept(listener, nullptr, nullptr);
    }
    /// Whether lwIP still holds the server's end.
    bool is_open() const {
        const NetworkCoreLock lock;
        return lwip_socket_dbg_get_socket(server)->conn->pcb.tcp != nullptr;
    }
    void send_to_server() const {
        lwip_send(client, "x", 1, 0);
        vesk_delay_tick(10);
    }

    int client = -1, server = -1;
};

/// The owner's newcomer at a full pool takes the place of the quietest idle connection offered,
/// and of none other: one whose client has sent since, or that was never offered, stays.
FIRMWARE_TEST(TcpAdmission, TheOwnersNewcomerDisplacesOnlyAnOfferedIdleConnection) {
    start_network();
    const NetworkThread thread;
    netif* usb = add_interface(NetworkNetifUsb, "10.0.4.20");
    const int listener = lwip_socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{.sin_len = sizeof any, .sin_family = AF_INET, .sin_port = PP_HTONS(80)};
    lwip_bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any);
    lwip_listen(listener, 255);

    // Both ends of each take one of lwIP's connections, and handshakes from USB, which no offer
    // covers, take the rest.
    std::vector<LoopbackConnection> connections;
    connections.emplace_back(listener);
    vesk_delay_tick(1500); // so that it is the quietest
    while (connections.size() < MEMP_NUM_TCP_PCB / 2 - 4) connections.emplace_back(listener);
    const stats_mem& pool = *lwip_stats.memp[MEMP_TCP_PCB];
    for (uint16_t port = 2000; pool.used < pool.avail; ++port) {
        open_connections(usb, "10.0.4.21", "10.0.4.20", 1, port);
    }
    const size_t handshakes = handshakes_on(usb);
    enum { kQuietest, kOffered, kAnsweredSince, kNeverOffered, kOfferedUnread };
    for (const int n : {kQuietest, kOffered, kAnsweredSince}) {
        network_tcp_offer_idle(connections[n].server);
    }
    connections[kAnsweredSince].send_to_server();
    char byte;
    lwip_recv(connections[kAnsweredSince].server, &byte, 1, 0);
    connections[kOfferedUnread].send_to_server();
    network_tcp_offer_idle(connections[kOfferedUnread].server);

    const auto open = [&] {
        std::vector<bool> flags;
        for (const int n : {kQuietest, kOffered, kAnsweredSince, kNeverOffered, kOfferedUnread}) {
            flags.push_back(connections[n].is_open());
        }
        return flags;
    };
    EXPECT_EQ(open(), (std::vector<bool>{true, true, true, true, true}));
    open_connections(usb, "10.0.4.21", "10.0.4.20", 1, 1000);
    EXPECT_EQ(open(), (std::vector<bool>{false, true, true, true, true}));
    // A displaced connection's client end goes with its reset, which leaves room for one more.
    open_connections(usb, "10.0.4.21", "10.0.4.20", 2, 1001);
    EXPECT_EQ(open(), (std::vector<bool>{false, false, true, true, true}));
    open_connections(usb, "10.0.4.21", "10.0.4.20", 2, 1003);
    EXPECT_EQ(open(), (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(handshakes_on(usb), handshakes + 4) << "the fifth finds nothing that may give way";
}

FIRMWARE_TEST(Network, MisuseIsFatal) {
    start_network();
    EXPECT_CRASH(tcp_new(), "Function called without core lock");
    EXPECT_CRASH(network_init_current_thread(nullptr), "vesk_check failed");
}

FIRMWARE_TEST(Mongoose, ServesAFileFromTheCardAndLeavesNothingBehind) {
    start_network();
    std::string content;
    for (int i = 0; content.size() < 100'000; ++i) content += std::to_string(i);
    const std::string name = '/' + std::string(251, 'n') + ".txt";
    Storage* storage = test::start_storage();
    storage_simply_mkdir(storage, "/ext/www");
    ASSERT_EQ(storage_write_file(storage, ("/ext/www" + name).c_str(), content), FSE_OK);

    std::string listed;
    const auto note = [](const char* entry, void* out) { *static_cast<std::string*>(out) = entry; };
    http_fs_get()->ls("/ext/www", note, &listed);
    EXPECT_EQ('/' + listed, name);

    const Service service;
    const auto serve = [](mg_connection* connection, int event, void* data) {
        const mg_http_serve_opts options{.root_dir = "/ext/www", .fs = http_fs_get()};
        if (event != MG_EV_HTTP_MSG) return;
        mg_http_serve_dir(connection, static_cast<mg_http_message*>(data), &options);
    };
    service.loop->calls.call(
        [&] { mg_http_listen(service.loop->manager.get(), "http://0.0.0.0:80", serve, nullptr); });

    const auto fetch = [&] {
        EXPECT_TRUE(http_get(name.c_str()) == content);
        vesk_delay_tick(2000);
        return memmgr_get_free_heap();
    };
    const size_t free_heap = fetch();
    EXPECT_EQ(fetch(), free_heap);
}

FIRMWARE_TEST(MongooseLoop, CallsAndTimersEndItsSleep) {
    start_network();
    const Service service;
    const vesk::Deadline deadline{100};
    int next = 0;
    for (int i = 0; i < 200; ++i) service.loop->calls.post([&next, i] { next += next == i; });
    EXPECT_EQ(service.loop->calls.call([&] { return next; }), 200);

    const auto fire = [](void* count) { ++*static_cast<int*>(count); };
    service.loop->calls.call(
        [&] { mg_timer_add(service.loop->manager.get(), 30, 0, fire, &next); });
    EXPECT_TRUE(test::wait_until([&] { return next == 201; }));
    EXPECT_FALSE(deadline.expired());
}

FIRMWARE_TEST(MongooseLoop, ACallSurvivesTheLossOfItsDatagram) {
    start_network();
    const Service service;
    const auto id = service.loop->calls.call(
        [&] { return mg_wrapfd(service.loop->manager.get(), -1, nullptr, nullptr)->id; });
    vesk_delay_tick(10);
    while (memp_malloc(MEMP_NETBUF)) {
    }

    int delivered = 0;
    for (int i = 0; i < 2; ++i) {
        service.loop->post_to(id, [&](mg_connection& connection) {
            ++delivered;
            connection.is_closing = 1;
        });
        vesk_delay_tick(1100);
        EXPECT_EQ(delivered, 1) << "and none goes to a closed connection";
    }
}

FIRMWARE_TEST(MongooseDns, FollowsTheServerThatWifiNames) {
    MongooseDns& dns = start_network();
    MongooseManager manager;
    EXPECT_STREQ(manager.get()->dns4.url, product::fallback_dns_url);
    const size_t free_heap = memmgr_get_free_heap();

    dns.address = PP_HTONL(0xC0A80101);
    for (int i = 0; i < 2; ++i) mongoose_dns_init(manager.get());
    EXPECT_STREQ(manager.get()->dns4.url, "udp://192.168.1.1:53");
    for (int i = 0; i < 2; ++i) mongoose_dns_deinit(manager.get());
    EXPECT_EQ(memmgr_get_free_heap(), free_heap);
}

FIRMWARE_TEST_WITH(Mongoose, ItsClockRunsOnWhenTheTickWraps,
                   [] { sim::options().first_tick = UINT32_MAX - 5000; }) {
    const uint64_t before = mg_millis();
    vesk_delay_tick(10'000);
    EXPECT_LT(vesk_get_tick(), 10'000U);
    EXPECT_EQ(mg_millis() - before, 10'000U);
}
