#include "applications/services/cli_socket/cli_socket.h"

#include "applications/services/cli_u5/cli_u5.h"
#include "applications/services/sysctl/sysctl.h"
#include "lib/korvel/commands.h"
#include "lib/network/network.h"
#include "tests/support/card.h"
#include "tests/support/firmware_test.h"

#include <lwip/tcp.h>
#include <lwip/tcpip.h>

namespace {

constexpr char kPrompt[] = ">: ";

std::string numbers() {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += std::to_string(i);
    return text;
}

void print_numbers_later(PipeSide*, std::string*, void*) {
    vesk_delay_tick(1000);
    printf("%s", numbers().c_str());
}

constexpr KorvelInternalCommandApplication kCommands[] = {{print_numbers_later, "numbers", 2048}};

void start_shell_server() {
    test::start_storage();
    cli_on_system_start();
    network_start();
    sysctl_on_system_start();
    cli_socket_on_system_start();
    vesk_delay_tick(1);
}

/// An interface on which all that is sent comes back in.
netif* add_mirror(NetworkNetif which, const char* address) {
    const auto init = [](netif* interface) -> err_t {
        interface->mtu = 1500;
        interface->flags = NETIF_FLAG_UP | NETIF_FLAG_LINK_UP;
        interface->output = [](netif* same, pbuf* packet, const ip4_addr_t*) {
            return same->input(pbuf_clone(PBUF_RAW, PBUF_RAM, packet), same);
        };
        return ERR_OK;
    };
    const NetworkCoreLock lock;
    const ip4_addr_t own{ipaddr_addr(address)};
    const ip4_addr_t netmask{ipaddr_addr("255.255.255.0")};
    netif* interface = netif_add(new netif{}, &own, &netmask, nullptr, nullptr, init, tcpip_input);
    network_netif_assign_name(interface, which);
    return interface;
}

/// It stays connected for the rest of the test.
class Client {
public:
    static Client& connect(const char* address, netif* through = nullptr) {
        const NetworkCoreLock lock;
        auto* client = new Client;
        tcp_arg(client->socket_, client);
        tcp_bind_netif(client->socket_, through);
        tcp_recv(client->socket_, receive);
        const ip4_addr_t server{ipaddr_addr(address)};
        tcp_connect(client->socket_, &server, 23, nullptr);
        return *client;
    }

    void send(std::string_view text) {
        const NetworkCoreLock lock;
        tcp_write(socket_, text.data(), static_cast<uint16_t>(text.size()), TCP_WRITE_FLAG_COPY);
        tcp_output(socket_);
    }

    bool receives(std::string_view text) {
        return test::wait_until([&] { return received_.find(text) != text.npos; }, 3000);
    }

private:
    static err_t receive(void* client, tcp_pcb* socket, pbuf* chain, err_t) {
        for (const pbuf* buffer = chain; buffer; buffer = buffer->next) {
            static_cast<Client*>(client)->received_.append(static_cast<char*>(buffer->payload),
                                                           buffer->len);
            tcp_recved(socket, buffer->len);
        }
        if (chain) pbuf_free(chain);
        return ERR_OK;
    }

    tcp_pcb* socket_ = tcp_new();
    std::string received_;
};

} // namespace

constinit const std::span<const KorvelInternalCommandApplication> KORVEL_CLI_COMMANDS{kCommands};

FIRMWARE_TEST(CliSocket, WifiClientsNeedTheKnobWhicheverAddressTheyAskFor) {
    start_shell_server();
    netif* wifi = add_mirror(NetworkNetifWifi, "192.168.1.5");
    netif* usb = add_mirror(NetworkNetifUsb, "10.0.4.20");

    EXPECT_TRUE(Client::connect("10.0.4.20", usb).receives(kPrompt));
    EXPECT_FALSE(Client::connect("192.168.1.5", wifi).receives(kPrompt));
    EXPECT_TRUE(test::contains(test::log(), "Rejected WiFi CLI from 192.168.1.5:"));
    EXPECT_FALSE(Client::connect("10.0.4.20", wifi).receives(kPrompt));

    sysctl_set_cli_wifi_enabled(true);
    EXPECT_TRUE(Client::connect("192.168.1.5", wifi).receives(kPrompt));
}

FIRMWARE_TEST(CliSocket, OutputThatTcpRefusesIsSentWholeEvenAfterExit) {
    start_shell_server();
    for (const size_t spare_segments : {0, 2}) {
        Client& client = Client::connect("127.0.0.1");
        ASSERT_TRUE(client.receives(kPrompt));
        // The output fits into the pipe, so the shell has ended before it can be sent.
        client.send("numbers\rexit\r");
        vesk_delay_tick(900);

        test::clear_log();
        std::vector<void*> segments;
        while (void* segment = memp_malloc(MEMP_TCP_SEG)) segments.push_back(segment);
        const auto give_back = [&](size_t count) {
            for (; count > 0; --count, segments.pop_back()) {
                memp_free(MEMP_TCP_SEG, segments.back());
            }
        };
        give_back(spare_segments);
        vesk_delay_tick(1000);
        give_back(segments.size());

        EXPECT_TRUE(test::contains(test::log(), "tcp_write error"));
        EXPECT_TRUE(client.receives(numbers()));
    }
}

FIRMWARE_TEST(CliSocket, ANewClientOfAnOverloadedStackGetsTheBanner) {
    start_shell_server();
    for (int i = 0; i < 109; ++i) memp_malloc(MEMP_NETCONN);
    Client& client = Client::connect("127.0.0.1");
    client.send("typed at once\r");
    EXPECT_TRUE(client.receives("\033[91mNetwork stack overloaded."));
    EXPECT_FALSE(client.receives(kPrompt));
}
