#include "applications/services/cli_socket/cli_socket.h"

#include "applications/services/cli_socket/cli_socket_client.h"
#include "applications/services/sysctl/sysctl.h"
#include "lib/network/network.h"
#include "lib/vesk/vesk.h"

#include <lwip/ip.h>
#include <lwip/tcp.h>
#include <lwip/tcpip.h>

namespace {

constexpr char TAG[] = "CliSocketServer";

constexpr uint16_t kPort = 23;
constexpr uint8_t kBacklog = 32;

/// lwIP takes any of its addresses on any interface, so the local address alone proves nothing.
bool cli_socket_is_wifi_connection(const tcp_pcb* socket) {
    const netif* wifi = network_find_netif(NetworkNetifWifi);
    return wifi &&
           (ip_current_input_netif() == wifi || ip_addr_eq(&socket->local_ip, &wifi->ip_addr));
}

err_t cli_socket_accept_callback(void*, tcp_pcb* client_socket, err_t error) {
    if (error != ERR_OK) {
        VESK_LOG_E(TAG, "Error accepting connection: %d", error);
        return error;
    }
    const std::string peer = cli_socket_describe_peer(client_socket);
    const bool is_from_wifi = cli_socket_is_wifi_connection(client_socket);
    if (is_from_wifi && !sysctl_get_cli_wifi_enabled()) {
        VESK_LOG_I(TAG, "Rejected WiFi CLI from %s (disabled by sysctl)", peer.c_str());
        return ERR_MEM; // lwIP answers any error with a reset
    }
    VESK_LOG_I(TAG, "Accepted %s", peer.c_str());
    cli_socket_client_start(client_socket, is_from_wifi);
    return ERR_OK;
}

void cli_socket_init_callback(void*) {
    tcp_pcb* socket = tcp_new();
    vesk_check(socket && tcp_bind(socket, IP_ADDR_ANY, kPort) == ERR_OK);
    tcp_accept(tcp_listen_with_backlog(socket, kBacklog), cli_socket_accept_callback);
    VESK_LOG_I(TAG, "Started");
}

} // namespace

void cli_socket_on_system_start() {
    vesk_record_open("network");
    vesk_check(tcpip_callback(cli_socket_init_callback, nullptr) == ERR_OK);
}
