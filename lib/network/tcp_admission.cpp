/// Who may take what of lwIP's connections. lwIP's thread only, through its segment hook.
///
/// Anybody on the Wi-Fi network may connect without a credential, while the owner's links, USB and
/// the device's own loopback, must get through however many of them do. So the peers that arrive
/// over Wi-Fi share at most half of each listener's backlog and half of the connection pool, and
/// what they have opened is what gives way when the owner needs room. An application keeps its own
/// limits on what it serves; these are the ones that hold before it has even seen a connection.
///
/// At a full pool, a newcomer of either link first takes the place of a connection that lwIP
/// itself would recycle, whichever link holds it: a script that polls on a new connection each
/// time fills the pool with those in TIME-WAIT within half a minute, and a link that may hold only
/// its own would be locked out by the other's. Only when none is left do a Wi-Fi peer's live
/// connections give way to the owner, and then an owner's connection that waits idle and that its
/// application has offered, so that a crowd of the owner's own idle clients never locks out the
/// next one: a client of an idle connection loses nothing but the connection.
#include "lib/network/network.h"

#include <lwip/api.h>
#include <lwip/memp.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/stats.h>
#include <lwip_hooks.h>
extern "C" {
// Without a C++ guard of its own.
#include <lwip/priv/sockets_priv.h>
}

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

/// The mark of an offered connection: its own callbacks, which do nothing, tell it apart, and its
/// argument holds how far its application had read then. lwIP clears both when it frees the
/// connection, so a mark never outlives it.
constexpr tcp_ext_arg_callbacks kOffered{};

/// Core lock only, which also makes its first call the only one that allocates.
uint8_t offer_slot() {
    static const uint8_t slot = tcp_ext_arg_alloc_id();
    return slot;
}

/// The sequence number up to which the application has read.
uint32_t read_up_to(const tcp_pcb& pcb) {
    return pcb.rcv_nxt - (TCP_WND_MAX(&pcb) - pcb.rcv_wnd);
}

bool is_marked(const tcp_pcb_ext_args* marks) {
    return marks[offer_slot()].callbacks == &kOffered;
}

/// Not yet accepted, from a listener whose application offers them, and silent so far.
bool is_idle_arrival(const tcp_pcb& pcb) {
    return (pcb.flags & TF_BACKLOGPEND) && pcb.listener && is_marked(pcb.listener->ext_args) &&
           pcb.rcv_wnd == TCP_WND_MAX(&pcb);
}

/// Offered, and since then nothing has arrived, nothing of ours waits for its acknowledgement, and
/// the application has not closed it.
bool is_offered_idle(const tcp_pcb& pcb) {
    if (pcb.state != ESTABLISHED || pcb.unsent || pcb.unacked) return false;
    const uintptr_t read_when_offered =
        reinterpret_cast<uintptr_t>(pcb.ext_args[offer_slot()].data);
    return is_idle_arrival(pcb) || (is_marked(pcb.ext_args) && read_when_offered == pcb.rcv_nxt);
}

template <typename Visit>
void for_each_pcb(Visit visit) {
    for (tcp_pcb* list : {tcp_active_pcbs, tcp_tw_pcbs}) {
        for (tcp_pcb* pcb = list; pcb; pcb = pcb->next) visit(*pcb);
    }
}

/// Whether an aborted connection's peer is sent a reset, or learns of its end from the reset that
/// answers its next segment. (A connection in TIME-WAIT goes without one either way.)
constexpr auto kTellingThePeer = [](const tcp_pcb&) { return true; };
constexpr auto kSilently = [](const tcp_pcb&) { return false; };
constexpr auto kAnybodys = [](const tcp_pcb&) { return true; };

/// Aborts the longest quiet of the connections that `may_go` accepts, if there is one.
template <typename Filter, typename Telling>
bool evict_oldest(Filter may_go, Telling tells_peer) {
    tcp_pcb* oldest = nullptr;
    for_each_pcb([&](tcp_pcb& pcb) {
        if (may_go(pcb) && (!oldest || tcp_ticks - pcb.tmr >= tcp_ticks - oldest->tmr)) {
            oldest = &pcb;
        }
    });
    if (oldest) tcp_abandon(oldest, tells_peer(*oldest));
    return oldest != nullptr;
}

/// Takes the place of one of the connections of `whose` that their application has closed, in the
/// order in which lwIP recycles them for a newcomer: the longest in TIME-WAIT, or else the longest
/// quiet of the others.
template <typename Filter, typename Telling>
bool recycle(Filter whose, Telling tells_peer) {
    const auto is_waiting = [&](const tcp_pcb& pcb) {
        return pcb.state == TIME_WAIT && whose(pcb);
    };
    const auto is_closed = [&](const tcp_pcb& pcb) { return is_let_go(pcb) && whose(pcb); };
    return evict_oldest(is_waiting, tells_peer) || evict_oldest(is_closed, tells_peer);
}

/// A Wi-Fi peer asks to connect. At the edge of its share of the backlog, the oldest of the Wi-Fi
/// peers' handshakes there that have waited long makes room, so that a flood of handshakes that
/// never end only ever displaces itself. At the edge of its share of the pool, one of the Wi-Fi
/// peers' own connections that may give way does. Within it, a full pool gives up whatever lwIP
/// would recycle, of either link, or else a Wi-Fi peer's handshake that has waited long; the
/// owner's live connections stay. Otherwise the peer tries again, as it would at a full backlog.
bool admit_crowd(const tcp_pcb_listen& listener, const netif* wifi) {
    uint32_t held = 0, pending = 0;
    for_each_pcb([&](const tcp_pcb& pcb) {
        if (!is_crowd_entry(pcb, wifi)) return;
        ++held;
        pending += is_pending_at(pcb, listener);
    });
    const auto is_stale_place = [&](const tcp_pcb& pcb) {
        return is_crowd_entry(pcb, wifi) && is_pending_at(pcb, listener) && is_stale_arrival(pcb);
    };
    if (pending >= crowd_backlog_share(listener) &&
        !evict_oldest(is_stale_place, kTellingThePeer)) {
        return false;
    }
    const auto is_crowd = [wifi](const tcp_pcb& pcb) { return is_crowd_entry(pcb, wifi); };
    const auto is_stale_crowd = [&](const tcp_pcb& pcb) {
        return is_crowd(pcb) && is_stale_arrival(pcb);
    };
    if (held >= kCrowdPoolShare) {
        return recycle(is_crowd, kTellingThePeer) || evict_oldest(is_stale_crowd, kTellingThePeer);
    }
    return !is_pool_full() || recycle(kAnybodys, kTellingThePeer) ||
           evict_oldest(is_stale_crowd, kTellingThePeer);
}

/// The owner asks to connect: a full backlog gives up a Wi-Fi peer's place in it, or else that of
/// an owner's connection that waits there silent and offered. A full pool gives up whatever lwIP
/// would recycle, of either link, or else a Wi-Fi peer's connection, a handshake that has waited
/// long first, or else the owner's offered idle connection.
///
/// A Wi-Fi peer's connection goes without a reset. The reset would leave through the co-processor's
/// link, and this thread would wait for each one to be taken, while the owner's burst comes over
/// USB at the bus's pace: after a Wi-Fi loop had left some sixty connections whose peers had gone,
/// the waits let the USB frames overflow lwIP's queue, and the owner's lost SYN was sent again only
/// 6 s later. A peer that is still there is answered with a reset when it next sends.
void make_room_for_owner(const tcp_pcb_listen& listener, const netif* wifi) {
    if (listener.accepts_pending >= listener.backlog) {
        const auto is_crowds_place = [&](const tcp_pcb& pcb) {
            return is_crowd_entry(pcb, wifi) && is_pending_at(pcb, listener);
        };
        const auto is_idle_place = [&](const tcp_pcb& pcb) {
            return is_pending_at(pcb, listener) && is_offered_idle(pcb);
        };
        evict_oldest(is_crowds_place, kSilently) || evict_oldest(is_idle_place, kTellingThePeer);
    }
    if (!is_pool_full()) return;
    const auto is_crowd = [wifi](const tcp_pcb& pcb) { return is_crowd_entry(pcb, wifi); };
    const auto is_stale_crowd = [&](const tcp_pcb& pcb) {
        return is_crowd(pcb) && is_stale_arrival(pcb);
    };
    const auto tells_owners_peers = [&](const tcp_pcb& pcb) { return !is_crowd(pcb); };
    recycle(kAnybodys, tells_owners_peers) || evict_oldest(is_stale_crowd, kSilently) ||
        evict_oldest(is_crowd, kSilently) || evict_oldest(is_offered_idle, kTellingThePeer);
}

/// Core lock only. Null for a socket that is not a TCP one, or whose connection lwIP has dropped.
tcp_pcb* tcp_of(int socket) {
    const lwip_sock* const sock = lwip_socket_dbg_get_socket(socket);
    const bool is_tcp = sock && sock->conn && NETCONNTYPE_GROUP(sock->conn->type) == NETCONN_TCP;
    return is_tcp ? sock->conn->pcb.tcp : nullptr;
}

void mark(tcp_pcb& pcb, uintptr_t read) {
    tcp_ext_arg_set_callbacks(&pcb, offer_slot(), &kOffered);
    tcp_ext_arg_set(&pcb, offer_slot(), reinterpret_cast<void*>(read));
}

} // namespace

void network_tcp_offer_idle(int socket) {
    const NetworkCoreLock lock;
    // What has arrived and is still unread makes the mark wrong from the start, so it never holds.
    if (tcp_pcb* pcb = tcp_of(socket); pcb && pcb->state == ESTABLISHED) {
        mark(*pcb, read_up_to(*pcb));
    }
}

void network_tcp_offer_arrivals(int socket) {
    const NetworkCoreLock lock;
    if (tcp_pcb* pcb = tcp_of(socket); pcb && pcb->state == LISTEN) mark(*pcb, 0);
}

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
