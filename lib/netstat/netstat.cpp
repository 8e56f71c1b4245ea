#include "lib/netstat/netstat.h"

#include "lib/network/network.h"
#include "lib/vesk/vesk.h"

#include <lwip/memp.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/stats.h>
#include <lwip/udp.h>

#include <array>
#include <cinttypes>

namespace {

constexpr char TAG[] = "Netstat";

constexpr uint32_t kOverloadPercent = 85;
constexpr std::array kMonitoredPools{MEMP_NETCONN, MEMP_SYS_TIMEOUT, MEMP_PBUF_POOL};

constexpr std::array kTcpStateNames{
    "CLOSED",     "LISTEN",     "SYN-SENT", "SYN-RECEIVED", "ESTABLISHED", "FIN-WAIT-1",
    "FIN-WAIT-2", "CLOSE-WAIT", "CLOSING",  "LAST-ACK",     "TIME-WAIT",
};

uint32_t utilisation_percent(const stats_mem& pool) {
    return pool.avail == 0 ? 0 : static_cast<uint32_t>(pool.used * 100 / pool.avail);
}

std::string format_endpoint(const ip_addr_t& address, uint16_t port) {
    char text[IPADDR_STRLEN_MAX] = "*";
    if (!ip_addr_isany_val(address)) ipaddr_ntoa_r(&address, text, sizeof text);
    return port == 0 ? vesk::format("%s:*", text) : vesk::format("%s:%hu", text, port);
}

uint32_t queued_bytes(const tcp_seg* segment) {
    uint32_t bytes = 0;
    for (; segment; segment = segment->next) bytes += TCP_TCPLEN(segment);
    return bytes;
}

std::string format_tcp(const tcp_pcb& pcb) {
    uint32_t receive_queue = 0;
    uint32_t send_queue = 0;
    std::string foreign = "*:*";
    if (pcb.state == LISTEN) {
        // A listener is a shorter structure that only begins like a connection.
        receive_queue = reinterpret_cast<const tcp_pcb_listen&>(pcb).accepts_pending;
    } else if (pcb.state != CLOSED) {
        foreign = format_endpoint(pcb.remote_ip, pcb.remote_port);
        receive_queue =
            queued_bytes(pcb.ooseq) + (pcb.refused_data ? pcb.refused_data->tot_len : 0);
        send_queue = queued_bytes(pcb.unsent) + queued_bytes(pcb.unacked);
    }
    return vesk::format("TCP    %-6" PRIu32 " %-6" PRIu32 " %-22s %-22s %s\033[0K\r\n",
                        receive_queue, send_queue,
                        format_endpoint(pcb.local_ip, pcb.local_port).c_str(), foreign.c_str(),
                        pcb.state < kTcpStateNames.size() ? kTcpStateNames[pcb.state] : "UNKNOWN");
}

std::string format_udp(const udp_pcb& pcb) {
    return vesk::format("UDP    %-6d %-6d %-22s %-22s\033[0K\r\n", 0, 0,
                        format_endpoint(pcb.local_ip, pcb.local_port).c_str(),
                        format_endpoint(pcb.remote_ip, pcb.remote_port).c_str());
}

} // namespace

bool netstat_is_overloaded(NetstatLog log) {
    vesk_check(log < NetstatLogMAX);
    const NetworkCoreLock lock;
    bool overloaded = false;
    for (const memp_t id : kMonitoredPools) {
        const stats_mem& pool = *lwip_stats.memp[id];
        const uint32_t percent = utilisation_percent(pool);
        if (percent < kOverloadPercent) continue;
        overloaded = true;
        if (log == NetstatLogOnOverload) {
            VESK_LOG_W(TAG, "Overload: pool %s: %u/%u(%" PRIu32 "%% >= %" PRIu32 "%%)", pool.name,
                       static_cast<unsigned>(pool.used), static_cast<unsigned>(pool.avail), percent,
                       kOverloadPercent);
        }
    }
    return overloaded;
}

std::string netstat_format_connections() {
    std::string table = vesk::format("%-6s %-6s %-6s %-22s %-22s %s\033[0K\r\n", "Proto", "Recv-Q",
                                     "Send-Q", "Local Address", "Foreign Address", "State");
    const NetworkCoreLock lock;
    for (tcp_pcb** const list : tcp_pcb_lists) {
        for (const tcp_pcb* pcb = *list; pcb; pcb = pcb->next) table += format_tcp(*pcb);
    }
    for (const udp_pcb* pcb = udp_pcbs; pcb; pcb = pcb->next) table += format_udp(*pcb);
    return table;
}

std::string netstat_format_pools() {
    std::string table = vesk::format("%-20s %6s %6s %9s %6s %6s\033[0K\r\n", "Pool", "Used",
                                     "Total", "Watermark", "Errors", "%Util");
    const NetworkCoreLock lock;
    for (const stats_mem* pool : lwip_stats.memp) {
        table +=
            vesk::format("%-20s %6u %6u %9u %6hu %6" PRIu32 "\033[0K\r\n", pool->name,
                         static_cast<unsigned>(pool->used), static_cast<unsigned>(pool->avail),
                         static_cast<unsigned>(pool->max), pool->err, utilisation_percent(*pool));
    }
    return table;
}
