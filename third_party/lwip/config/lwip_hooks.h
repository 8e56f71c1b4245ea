/// What lwIP asks of the network core (lib/network) at the points where it lets us decide.
#pragma once

#include "lwip/err.h"
// The initial sequence numbers' hook, which lwIP's add-on provides and lib/network keys.
#include "tcp_isn.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tcp_pcb;
struct tcp_hdr;

/// Before a segment reaches a connection or a listener, on lwIP's thread. Anything but ERR_OK
/// drops the segment.
err_t network_tcp_admit(struct tcp_pcb* pcb, const struct tcp_hdr* header);

/// What the ARP table's hook sees of one entry.
enum etharp_hook_kind {
    ETHARP_HOOK_EMPTY,
    ETHARP_HOOK_PENDING,  ///< Asked for; nothing waits on it.
    ETHARP_HOOK_QUEUEING, ///< Asked for, with packets waiting on the answer.
    ETHARP_HOOK_STABLE,
    ETHARP_HOOK_STATIC, ///< Never to be recycled.
};

struct etharp_hook_entry {
    const struct netif* netif; ///< Null while empty.
    u16_t age;                 ///< In ARP timer ticks (seconds).
    u8_t kind;                 ///< An `etharp_hook_kind`.
};

/// lwIP has no entry for an address on `netif` and makes one: returns the index of the entry to
/// take, empty or to be recycled (only an empty one unless `may_recycle`), or -1 for none.
/// On lwIP's thread or under its core lock.
s16_t network_arp_choose_entry(const struct netif* netif, const struct etharp_hook_entry* entries,
                               s16_t count, int may_recycle);

#ifdef __cplusplus
}
#endif

#define LWIP_HOOK_TCP_INPACKET_PCB(pcb, header, optlen, opt1len, opt2, p)                          \
    network_tcp_admit(pcb, header)

#define LWIP_HOOK_ETHARP_CHOOSE_ENTRY(netif, entries, count, may_recycle)                          \
    network_arp_choose_entry(netif, entries, count, may_recycle)
