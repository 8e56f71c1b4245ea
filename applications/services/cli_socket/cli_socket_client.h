/// One client of the TCP shell. Both functions belong to lwIP's thread.
#pragma once

#include <string>

struct tcp_pcb;

/// Takes over a connection that has just been accepted, and serves it on a thread of its own.
/// A client from Wi-Fi leaves room in the heap for some of the owner's sessions.
void cli_socket_client_start(struct tcp_pcb* client_socket, bool is_from_wifi);

/// "address:port".
std::string cli_socket_describe_peer(const struct tcp_pcb* socket);
