/// The network core as its users see it. Opening the record "network" waits until lwIP runs.
#pragma once

#include <cstdint>

struct netif;

/// The record's object: a marker that points at nothing.
struct Network;

enum NetworkNetif : uint8_t {
    NetworkNetifWifi,
    NetworkNetifUsb,
    NetworkNetifCount,
};

/// Starts lwIP's thread, waits until it runs and creates the record. Once, from the start-up hook.
void network_start();

/// A thread calls these around its use of sockets or of a Mongoose manager; see `NetworkThread`.
void network_init_current_thread(Network* network);
void network_deinit_current_thread(Network* network);

void network_netif_assign_name(struct netif* netif, NetworkNetif which);

/// Whether `netif` is that interface. Any thread, without the core lock.
bool network_netif_is(const struct netif* netif, NetworkNetif which);

/// Null until that interface has been added. Call it, and use the result, under the core lock.
struct netif* network_find_netif(NetworkNetif which);

/// Offers the connection of lwIP socket `socket`, which waits for its client's next request with
/// nothing in hand, to a newcomer of the owner's (over USB or loopback) that finds lwIP with no
/// connection left: after Wi-Fi peers' connections and those that their application has closed,
/// the longest quiet of the offered ones gives way. The offer ends by itself once the peer sends
/// anything, and holds only while every byte sent has been acknowledged, so nobody withdraws it.
/// Call it again each time the connection falls idle. Any thread; takes the core lock.
void network_tcp_offer_idle(int socket);

/// Offers so, through the listener of lwIP socket `socket`, the connections that it has opened and
/// its application has yet to accept, for as long as they have sent nothing. Once, after listening.
/// Any thread; takes the core lock.
void network_tcp_offer_arrivals(int socket);

/// Lets the thread that owns it use sockets. Construction waits for the network core.
class NetworkThread {
public:
    NetworkThread();
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

private:
    Network* network_;
};

/// Holds lwIP's core lock, which its raw functions require. Not recursive: lwIP's own callbacks
/// already run under it, and socket calls take it themselves.
class NetworkCoreLock {
public:
    NetworkCoreLock();
    ~NetworkCoreLock();
    NetworkCoreLock(const NetworkCoreLock&) = delete;
    NetworkCoreLock& operator=(const NetworkCoreLock&) = delete;
};
