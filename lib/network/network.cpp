/*
 * Brings lwIP up, then gives threads their socket state, the core lock and a way to tell the two
 * interfaces apart. `network_start` publishes the record last, so a `NetworkThread` built earlier
 * waits in its constructor. Interfaces are known by the two letters assigned here, so a lookup
 * finds one only after it has been named.
 */
#include "lib/network/network.h"

#include "lib/network/mongoose_port.h"
#include "lib/network/sequence_numbers.h"
#include "lib/vesk/vesk.h"

#include <lwip/api.h>
#include <lwip/netif.h>
#include <lwip/tcpip.h>

#include <algorithm>
#include <array>

namespace {

constexpr char kRecordName[] = "network";
constexpr uintptr_t kNetworkMarker = 0xD00DAD;

// Indexed by `NetworkNetif`, so the order must follow the enum: USB, value 1, gets 'E', 'X'.
// lwIP's name field has no room for a terminator.
constexpr std::array<std::array<char, 2>, NetworkNetifCount> netif_names{{{'W', 'L'}, {'E', 'X'}}};

void check_marker(const Network* network) {
    vesk_check(reinterpret_cast<uintptr_t>(network) == kNetworkMarker);
}

void network_tcpip_init_done_callback(void* context) {
    static_cast<vesk::Semaphore*>(context)->release();
}

} // namespace

void network_start() {
    network_key_sequence_numbers();
    // Starts empty and lives on this stack, so this function must not return before the callback
    // has released it.
    vesk::Semaphore running{1, 0};
    tcpip_init(network_tcpip_init_done_callback, &running);
    running.acquire();
    mg_init_early();
    vesk_record_create(kRecordName, reinterpret_cast<Network*>(kNetworkMarker));
}

void network_init_current_thread(Network* network) {
    check_marker(network);
    netconn_thread_init();
}

void network_deinit_current_thread(Network* network) {
    check_marker(network);
    netconn_thread_cleanup();
}

void network_netif_assign_name(netif* interface, NetworkNetif which) {
    vesk_check(interface && which < NetworkNetifCount);
    std::ranges::copy(netif_names[which], interface->name);
}

bool network_netif_is(const netif* interface, NetworkNetif which) {
    vesk_check(which < NetworkNetifCount);
    // Reads the name alone and never walks `netif_list`; `interface` must not be null.
    return std::ranges::equal(interface->name, netif_names[which]);
}

netif* network_find_netif(NetworkNetif which) {
    vesk_check(which < NetworkNetifCount);
    for (netif* interface = netif_list; interface; interface = interface->next) {
        if (network_netif_is(interface, which)) return interface;
    }
    return nullptr;
}

NetworkThread::NetworkThread() : network_{static_cast<Network*>(vesk_record_open(kRecordName))} {
    network_init_current_thread(network_);
}

NetworkThread::~NetworkThread() {
    network_deinit_current_thread(network_);
    vesk_record_close(kRecordName);
}

NetworkCoreLock::NetworkCoreLock() {
    sys_mutex_lock(&lock_tcpip_core);
}

NetworkCoreLock::~NetworkCoreLock() {
    sys_mutex_unlock(&lock_tcpip_core);
}
