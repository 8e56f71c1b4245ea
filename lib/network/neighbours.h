/// The hosts that lwIP's ARP table holds, which both links share.
#pragma once

#include <cstdint>
#include <span>

/// Holds `mac` for `address` (in network byte order) until it is unpinned or its interface goes
/// down; nothing heard on the link changes it meanwhile, and no other address displaces it. For a
/// host whose address and MAC come from a source we trust, as a DHCP lease of ours. False when no
/// interface leads to the address or the table has no room for it. Under the core lock.
bool network_pin_neighbour(uint32_t address, std::span<const uint8_t, 6> mac);
void network_unpin_neighbour(uint32_t address);
