/// Who may take what of lwIP's connections. lwIP's thread only, through its segment hook.
///
/// Anybody on the Wi-Fi network may connect without a credential, while the owner's links, USB and
/// the device's own loopback, must get through however many of them do. So the peers that arrive
/// over Wi-Fi share at most half of each listener's backlog and half of the connection pool, and
/// what they have opened is what gives way when the owner needs room. An application keeps its own
/// limits on what it serves; these are the ones that hold before it has even seen a connection.
#include "lib/network/network.h"

#include <lwip/memp.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/stats.h>
#include <lwip_hooks.h>

#include <algorithm>

namespace {

constexpr uint32_t kCrowdPoolShare = MEMP_NUM_TCP_PCB / 2;

/// Of a listener's backlog: the handshakes under way and the connections not yet accepted.
uint32_t crowd_backlog_share(const tcp_pcb_listen& listener) {
    return std::max(listener.backlog / 2, 1);
}

bool is_pool_full() {
    const stats_mem& pool = *lwip_stats.memp[MEMP_TCP_PCB];
    return pool.used >= pool.avail;
}

/// A connection that a Wi-Fi peer opened to one of our listeners. Those that lose their address
/// are aborted by lwIP, so the address tells them apart for as long as they exist.
bool is_crowd_entry(const tcp_pcb& pcb, const netif* wifi) {
    return wifi && pcb.listener && ip_addr_eq(&pcb.local_ip, &wifi->ip_addr);
}

bool is_pending_at(const tcp_pcb& pcb, const tcp_pcb_listen& listener) {
    return pcb.listener == &listener && (pcb.flags & TF_BACKLOGPEND);
}

/// The application has closed it, and its peer has what was sent, or will not need it, so aborting
/// it loses nothing. lwIP itself gives such connections up when its pool runs dry, but not those
/// whose peer keeps its own end open, for 20 s.
bool is_let_go(const tcp_pcb& pcb) {
    return pcb.state == FIN_WAIT_2 || pcb.state == CLOSING || pcb.state == LAST_ACK ||
           pcb.state == TIME_WAIT;
}

/// Half-open, or not yet taken by its application, for longer than a handshake and an accept take
/// (lwIP counts in half seconds): an entry of a flood rather than a client on its way in.
bool is_stale_arrival(const tcp_pcb& pcb) {
    constexpr uint32_t kStaleTicks = 2;
    const bool is_arriving = pcb.state == SYN_RCVD || (pcb.flags & TF_BACKLOGPEND);
    return is_arriving && tcp_ticks - pcb.tmr >= kStaleTicks;
}

bool may_give_way(const tcp_pcb& pcb) {
    return is_let_go(pcb) || is_stale_arrival(pcb);
}

template <typename Visit>
void for_each_pcb(Visit visit) {
    for (tcp_pcb* list : {tcp_active_pcbs, tcp_tw_pcbs}) {
        for (tcp_pcb* pcb = list; pcb; pcb = pcb->next) visit(*pcb);
    }
}

/// Aborts the longest quiet of the connections that `may_go` accepts, if there is one.
template <typename Filter>
bool evict_oldest(Filter may_go) {
    tcp_pcb* oldest = nullptr;
    for_each_pcb([&](tcp_pcb& pcb) {
        if (may_go(pcb) && (!oldest || tcp_ticks - pcb.tmr >= tcp_ticks - oldest->tmr)) {
            oldest = &pcb;
        }
    });
    if (oldest) tcp_abort(oldest);
    return oldest != nullptr;
}

/// A Wi-Fi peer asks to connect: within its share it may, and at the edge of it the oldest of the
/// Wi-Fi peers' entries that may give way makes room, so that a flood of handshakes that never end
/// only ever displaces itself. Otherwise the peer tries again, as it would at a full backlog.
bool admit_crowd(const tcp_pcb_listen& listener, const netif* wifi) {
    uint32_t held = 0, pending = 0;
    for_each_pcb([&](const tcp_pcb& pcb) {
        if (!is_crowd_entry(pcb, wifi)) return;
        ++held;
        pending += is_pending_at(pcb, listener);
    });
    if (pending >= crowd_backlog_share(listener) && !evict_oldest([&](const tcp_pcb& pcb) {
            return is_crowd_entry(pcb, wifi) && is_pending_at(pcb, listener) &&
                   is_stale_arrival(pcb);
        })) {
        return false;
    }
    const bool is_full = held >= kCrowdPoolShare || is_pool_full();
    return !is_full || evict_oldest([&](const tcp_pcb& pcb) {
        return is_crowd_entry(pcb, wifi) && may_give_way(pcb);
    });
}

/// The owner asks to connect: a full backlog gives up a Wi-Fi peer's place in it, and a full pool
/// a Wi-Fi peer's connection, those that may give way first, or else one that the owner's side has
/// let go of.
void make_room_for_owner(const tcp_pcb_listen& listener, const netif* wifi) {
    if (listener.accepts_pending >= listener.backlog) {
        evict_oldest([&](const tcp_pcb& pcb) {
            return is_crowd_entry(pcb, wifi) && is_pending_at(pcb, listener);
        });
    }
    if (!is_pool_full()) return;
    const auto is_crowd = [wifi](const tcp_pcb& pcb) { return is_crowd_entry(pcb, wifi); };
    const auto is_crowd_giving_way = [&](const tcp_pcb& pcb) {
        return is_crowd(pcb) && may_give_way(pcb);
    };
    evict_oldest(is_crowd_giving_way) || evict_oldest(is_crowd) || evict_oldest(is_let_go);
}

} // namespace

extern "C" err_t network_tcp_admit(tcp_pcb* pcb, const tcp_hdr* header) {
    const bool opens = (TCPH_FLAGS(header) & (TCP_SYN | TCP_ACK | TCP_RST)) == TCP_SYN;
    if (pcb->state != LISTEN || !opens) return ERR_OK;

    const auto& listener = *reinterpret_cast<const tcp_pcb_listen*>(pcb);
    const netif* wifi = network_find_netif(NetworkNetifWifi);
    if (!wifi || ip_current_input_netif() != wifi) {
        make_room_for_owner(listener, wifi);
        return ERR_OK;
    }
    return admit_crowd(listener, wifi) ? ERR_OK : ERR_ABRT;
}
