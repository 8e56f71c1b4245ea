/// A DHCP server for a handful of hosts on one link; one for the whole system.
///
/// Leases follow the interface's own address and never expire. Call under lwIP's core lock.
#pragma once

#include <cstdint>

struct netif;

/// Addresses are in network byte order.
struct DhcpServerConfig {
    struct netif* netif = nullptr;
    uint32_t router = 0; ///< 0: not offered.
    uint32_t dns = 0;    ///< 0: not offered.
    uint16_t port = 67;
    const char* domain = nullptr; ///< Null: not offered. Not copied.
    uint8_t max_lease_count = 0;
};

/// Starts the server, or starts it afresh, with every lease free.
bool dhserv_init(const DhcpServerConfig* config);
void dhserv_deinit();
