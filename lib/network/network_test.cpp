#include "lib/network/network.h"

#include "lib/network/ethernet.h"
#include "lib/network/mongoose_dns.h"
#include "lib/network/mongoose_loop.h"
#include "lib/network/mongoose_port.h"
#include "lib/product/product.h"
#include "sim/core/options.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"

#include <lwip/api.h>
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

/// An Ethernet frame that opens a TCP connection to port 80, and says no more.
std::vector<uint8_t> syn(const char* from, uint16_t port, const char* to) {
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

    uint8_t* tcp = ip + 20;
    const std::array<uint8_t, 16> segment{static_cast<uint8_t>(port >> 8),
                                          static_cast<uint8_t>(port),
                                          0,
                                          80,
                                          0,
                                          0,
                                          0,
                                          1,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0x50,
                                          TCP_SYN,
                                          0x10,
                                          0};
    std::memcpy(tcp, segment.data(), segment.size());
    std::array<uint8_t, 12> pseudo{0, 0, 0, 0, 0, 0, 0, 0, 0, IP_PROTO_TCP, 0, 20};
    std::memcpy(&pseudo[0], ip + 12, 8);
    const uint16_t tcp_sum = ~ones_complement_sum({tcp, 20}, ones_complement_sum(pseudo));
    tcp[16] = tcp_sum >> 8, tcp[17] = tcp_sum & 0xFF;
    return frame;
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
