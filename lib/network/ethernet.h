/// What the Ethernet interfaces have in common.
#pragma once

#include "lib/network/network.h"

#include <cstddef>
#include <cstdint>
#include <span>

struct pbuf;

/// For an interface's init hook: name, MTU, ARP and multicast. The link output is the caller's.
void network_ethernet_init(struct netif* netif, NetworkNetif which, uint16_t mtu);

/// Copies a received frame into pool buffers and hands it to lwIP, or drops it when lwIP has no
/// room, or when Wi-Fi frames hold half of the pool already. Packets from 127.x.x.x, and those for
/// the USB address on another interface, are dropped too. Any thread, without the core lock; never
/// blocks. Returns lwIP's `err_t`, which is `ERR_BUF` when the pool is empty.
int network_ethernet_input(struct netif* netif, std::span<const uint8_t> frame);

/// The length on the wire of a chain that lwIP hands to a link output.
uint16_t network_ethernet_frame_size(const struct pbuf* chain);
/// Copies that frame to `destination` and returns its length.
uint16_t network_ethernet_copy_frame(const struct pbuf* chain, uint8_t* destination);
