/// What lwIP asks of the network core (lib/network) at the points where it lets us decide.
#pragma once

#include "lwip/err.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tcp_pcb;
struct tcp_hdr;

/// Before a segment reaches a connection or a listener, on lwIP's thread. Anything but ERR_OK
/// drops the segment.
err_t network_tcp_admit(struct tcp_pcb* pcb, const struct tcp_hdr* header);

#ifdef __cplusplus
}
#endif

#define LWIP_HOOK_TCP_INPACKET_PCB(pcb, header, optlen, opt1len, opt2, p)                          \
    network_tcp_admit(pcb, header)
