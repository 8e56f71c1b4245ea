/// Which entry of lwIP's ARP table a new address takes. lwIP's thread, through its ARP hook.
///
/// Both links share the table, and lwIP would recycle the oldest entry that has an answer, on
/// either link: so Wi-Fi peers that never answer (a flood from spoofed addresses) push the owner's
/// host out, and every packet for it then waits for ARP again. So each link has a share that the
/// other cannot take from it: the USB link the hosts that its DHCP server can lease to, Wi-Fi the
/// rest. An empty entry goes to whichever link asks. Once the table is full, a link that holds its
/// share recycles only its own entries, in lwIP's order, and one below it takes back one of the
/// other link's, which then holds more than its share.
#include "lib/network/neighbours.h"

#include "lib/network/network.h"

#include <lwip/etharp.h>
#include <lwip/memp.h>
#include <lwip_hooks.h>

#include <algorithm>
#include <optional>

namespace {

/// The USB link's DHCP server leases three addresses.
constexpr int kUsbShare = 3;
static_assert(kUsbShare < ARP_TABLE_SIZE);

// An entry queues at most ARP_QUEUE_LEN packets, so no share of the table can take the queue's
// pool from the other link. What the packets queued for Wi-Fi hold, pool buffers among them (an
// echo reply keeps its request's), counts in the input's rule of half the pool for Wi-Fi.
static_assert(ARP_TABLE_SIZE * ARP_QUEUE_LEN <= MEMP_NUM_ARP_QUEUE);

bool is_usb(const netif* interface) {
    return interface && network_netif_is(interface, NetworkNetifUsb);
}

int share_of(bool usb) {
    return usb ? kUsbShare : ARP_TABLE_SIZE - kUsbShare;
}

/// lwIP's order: an entry with an answer first, since it is the quickest to learn again, then one
/// that waits for its answer with nothing queued, then one with packets queued; never a pinned one.
std::optional<int> recycling_rank(uint8_t kind) {
    switch (kind) {
    case ETHARP_HOOK_STABLE: return 0;
    case ETHARP_HOOK_PENDING: return 1;
    case ETHARP_HOOK_QUEUEING: return 2;
    default: return std::nullopt;
    }
}

} // namespace

extern "C" s16_t network_arp_choose_entry(const netif* interface, const etharp_hook_entry* entries,
                                          s16_t count, int may_recycle) {
    const std::span table{entries, static_cast<size_t>(count)};
    const bool usb = is_usb(interface);
    const auto held = std::ranges::count_if(table, [usb](const etharp_hook_entry& entry) {
        return entry.kind != ETHARP_HOOK_EMPTY && is_usb(entry.netif) == usb;
    });
    const auto empty = std::ranges::find(table, ETHARP_HOOK_EMPTY, &etharp_hook_entry::kind);
    if (empty != table.end()) return static_cast<s16_t>(empty - table.begin());
    if (!may_recycle) return -1;

    const bool from_usb = held < share_of(usb) ? !usb : usb;
    s16_t chosen = -1;
    std::optional<int> chosen_rank;
    for (s16_t i = 0; i < count; ++i) {
        const auto rank = recycling_rank(table[i].kind);
        if (!rank || is_usb(table[i].netif) != from_usb) continue;
        // The oldest of the best rank.
        if (!chosen_rank || *rank < *chosen_rank ||
            (*rank == *chosen_rank && table[i].age >= table[chosen].age)) {
            chosen = i;
            chosen_rank = rank;
        }
    }
    return chosen;
}

bool network_pin_neighbour(uint32_t address, std::span<const uint8_t, 6> mac) {
    const ip4_addr_t host{address};
    eth_addr hardware{};
    std::ranges::copy(mac, hardware.addr);
    etharp_remove_static_entry(&host);
    return etharp_add_static_entry(&host, &hardware) == ERR_OK;
}

void network_unpin_neighbour(uint32_t address) {
    const ip4_addr_t host{address};
    etharp_remove_static_entry(&host);
}
