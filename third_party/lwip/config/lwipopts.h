#pragma once

// Threads
#define NO_SYS 0
#define LWIP_TCPIP_CORE_LOCKING 1
#define LWIP_NETCONN_SEM_PER_THREAD 1
#define LWIP_ASSERT_CORE_LOCKED() sys_check_core_locking()
#define LWIP_MARK_TCPIP_THREAD() sys_mark_tcpip_thread()
#define TCPIP_THREAD_NAME "LwipWorker"
#define TCPIP_THREAD_STACKSIZE 8192
#define TCPIP_THREAD_PRIO 1
#define TCPIP_MBOX_SIZE 64
#define DEFAULT_ACCEPTMBOX_SIZE 64
#define DEFAULT_TCP_RECVMBOX_SIZE 32
#define DEFAULT_UDP_RECVMBOX_SIZE 32
#define DEFAULT_RAW_RECVMBOX_SIZE 8

// Memory
#define MEM_LIBC_MALLOC 1
#define MEM_ALIGNMENT __SIZEOF_POINTER__
#define MEMP_NUM_RAW_PCB 8
#define MEMP_NUM_UDP_PCB 32
#define MEMP_NUM_TCP_PCB 128
#define MEMP_NUM_TCP_PCB_LISTEN 16
#define MEMP_NUM_TCP_SEG 512
#define MEMP_NUM_REASSDATA 32
#define MEMP_NUM_NETBUF 128
#define MEMP_NUM_NETCONN 128
#define MEMP_NUM_TCPIP_MSG_API 128
#define MEMP_NUM_TCPIP_MSG_INPKT 128
#define MEMP_NUM_ARP_QUEUE 60
#define MEMP_NUM_IGMP_GROUP 16
#define MEMP_NUM_SYS_TIMEOUT 40
#define MEMP_NUM_NETDB 8
#define MEMP_NUM_PBUF 128
#define PBUF_POOL_SIZE 128
#define PBUF_POOL_BUFSIZE 1532

// Interfaces
#define ETH_PAD_SIZE 2
#define ARP_QUEUEING 1
// The USB host's entry is pinned from its DHCP lease; which entry a new address takes:
// lib/network/neighbours.cpp.
#define ETHARP_SUPPORT_STATIC_ENTRIES 1
#define LWIP_NETIF_HOSTNAME 1
#define LWIP_NETIF_STATUS_CALLBACK 1
#define LWIP_NETIF_EXT_STATUS_CALLBACK 1
#define LWIP_NETIF_LOOPBACK 1
#define LWIP_NETIF_TX_SINGLE_PBUF 1
#define LWIP_NUM_NETIF_CLIENT_DATA 1

// Protocols
#define LWIP_IPV6 0
#define LWIP_RAW 1
#define LWIP_DHCP 1
#define LWIP_DHCP_DOES_ACD_CHECK 0 // probing the leased address would add 5 s to every join
#define LWIP_DNS 1
#define LWIP_IGMP 1
#define LWIP_MDNS_RESPONDER 1
#define MDNS_MAX_SERVICES 4
#define IP_REASS_MAX_PBUFS 32

// A connection whose reader is slow holds one pool buffer for each segment of its window.
#define TCP_MSS 1460
#define TCP_WND (16 * TCP_MSS)
#define TCP_SND_BUF (16 * TCP_MSS)
#define TCP_OOSEQ_MAX_PBUFS 16
#define TCP_LISTEN_BACKLOG 1
// Who may open connections: lib/network/tcp_admission.cpp.
#define LWIP_HOOK_FILENAME "lwip_hooks.h"
// There too: the mark of a connection that waits idle and may give way to the owner.
#define LWIP_TCP_PCB_NUM_EXT_ARGS 1
// Initial sequence numbers: lwIP's add-on, keyed at each boot in lib/network/sequence_numbers.cpp.
#define LWIP_HOOK_TCP_ISN lwip_hook_tcp_isn

// Sockets keep their "lwip_" prefix, except inside Mongoose: the plain names are macros.
#ifndef LWIP_COMPAT_SOCKETS
#define LWIP_COMPAT_SOCKETS 0
#endif
#define LWIP_SOCKET_POLL 0
#define SO_REUSE 1

// Statistics, for `netstat` and the overload test
#define LWIP_STATS_DISPLAY 1 // gives the pools their names
#define MEM_STATS 0
#define MEMP_STATS 1
#define SYS_STATS 1
