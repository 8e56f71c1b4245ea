/// Copies bytes both ways between a raw TCP connection and one side of a pipe.
///
/// Everything here belongs to lwIP's thread and never blocks. Each direction is paced by its
/// reader: the receive window opens only by what the pipe has taken, and the pipe is read only as
/// far as TCP has room.
#pragma once

#include "lib/containers/pipe.h"

#include <lwip/tcp.h>

#include <array>
#include <string>

enum CliSocketClientEvent : uint32_t {
    CliSocketClientEventTcpTxDone = 1,
    CliSocketClientEventDisconnected = 2, ///< The peer has closed, or the connection has failed.
    CliSocketClientEventShellExit = 4,
};

class TcpPipeLink : vesk::Pinned {
public:
    /// From now on nothing that happens to the connection is missed: input is kept for `attach`,
    /// and the rest is reported in `events`.
    TcpPipeLink(tcp_pcb* socket, vesk::EventFlag& events);

    void attach(PipeSide* own_pipe);

    /// For the pipe's owner to call when it has room, and when it has data.
    void cli_socket_client_try_copy_cl2sh();
    void cli_socket_client_try_copy_sh2cl();

    /// Whether TCP has been given all that was written to the pipe.
    bool is_output_done() const;

    /// Lets go of the connection and the pipe. TCP still delivers what it was given, and then
    /// `last_words`.
    void close(std::string_view last_words = {});

private:
    void cli_socket_client_init_callback();
    void on_received(pbuf* chain);
    void on_sent();
    void cli_socket_client_pipe_to_tcp();
    void consume_pending(size_t size);

    tcp_pcb* socket_; ///< Null once lwIP has dropped it.
    vesk::EventFlag& events_;
    PipeSide* own_pipe_ = nullptr;

    /// Input that the pipe has not taken yet; a window's worth at most. It is a copy, because a
    /// stalled client that typed on would otherwise hold one of the shared buffers for each key.
    std::string pending_data_;

    std::array<uint8_t, 256> copy_buf_{};
    /// The length of a piece in `copy_buf_` that TCP has refused; it goes first next time.
    uint16_t held_ = 0;
    bool batch_unacknowledged_ = false;
};
