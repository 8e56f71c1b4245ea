#include "applications/services/cli_socket/tcp_pipe_link.h"

#include "applications/services/cli_socket/cli_socket_client.h"

#include <algorithm>

namespace {

constexpr char TAG[] = "CliSocketClient";

constexpr uint8_t kPollInterval = 1; // of TCP's 500 ms timer
constexpr uint32_t kKeepAliveIdleMs = 60'000;

TcpPipeLink& link_of(void* arg) {
    return *static_cast<TcpPipeLink*>(arg);
}

} // namespace

TcpPipeLink::TcpPipeLink(tcp_pcb* socket, vesk::EventFlag& events)
    : socket_{socket}, events_{events} {
    // Output is gathered into batches here already.
    tcp_nagle_disable(socket_);
    // A peer that vanishes, as with a pulled cable, would otherwise keep its shell for ever.
    ip_set_option(socket_, SOF_KEEPALIVE);
    socket_->keep_idle = kKeepAliveIdleMs;
    cli_socket_client_init_callback();
}

void TcpPipeLink::cli_socket_client_init_callback() {
    tcp_arg(socket_, this);
    tcp_recv(socket_, [](void* arg, tcp_pcb*, pbuf* chain, err_t) -> err_t {
        link_of(arg).on_received(chain);
        return ERR_OK;
    });
    tcp_sent(socket_, [](void* arg, tcp_pcb*, uint16_t) -> err_t {
        link_of(arg).on_sent();
        return ERR_OK;
    });
    // No acknowledgement follows a batch whose very first piece was refused.
    const auto retry = [](void* arg, tcp_pcb*) -> err_t {
        if (link_of(arg).held_ > 0) link_of(arg).on_sent();
        return ERR_OK;
    };
    tcp_poll(socket_, retry, kPollInterval);
    tcp_err(socket_, [](void* arg, err_t) {
        link_of(arg).socket_ = nullptr;
        link_of(arg).events_.set(CliSocketClientEventDisconnected);
    });
}

void TcpPipeLink::attach(PipeSide* own_pipe) {
    own_pipe_ = own_pipe;
    cli_socket_client_try_copy_cl2sh();
}

void TcpPipeLink::on_received(pbuf* chain) {
    if (!chain) {
        events_.set(CliSocketClientEventDisconnected);
        return;
    }
    for (const pbuf* buffer = chain; buffer; buffer = buffer->next) {
        pending_data_.append(static_cast<const char*>(buffer->payload), buffer->len);
    }
    pbuf_free(chain);
    cli_socket_client_try_copy_cl2sh();
}

void TcpPipeLink::cli_socket_client_try_copy_cl2sh() {
    if (!own_pipe_ || pending_data_.empty()) return;
    const size_t size = std::min(pending_data_.size(), pipe_spaces_available(own_pipe_));
    consume_pending(pipe_send(own_pipe_, pending_data_.data(), size));
}

void TcpPipeLink::consume_pending(size_t size) {
    pending_data_.erase(0, size);
    if (socket_ && size > 0) tcp_recved(socket_, static_cast<uint16_t>(size));
}

void TcpPipeLink::cli_socket_client_try_copy_sh2cl() {
    if (!batch_unacknowledged_ && held_ == 0) cli_socket_client_pipe_to_tcp();
}

void TcpPipeLink::on_sent() {
    batch_unacknowledged_ = false;
    cli_socket_client_pipe_to_tcp();
    events_.set(CliSocketClientEventTcpTxDone);
}

void TcpPipeLink::cli_socket_client_pipe_to_tcp() {
    if (is_output_done()) return;
    if (!socket_) {
        VESK_LOG_E(TAG, "Socket is null, not copying sh->cl");
        return;
    }
    if (socket_->state != ESTABLISHED) {
        VESK_LOG_E(TAG, "%s not established: %d", cli_socket_describe_peer(socket_).c_str(),
                   socket_->state);
        return;
    }
    size_t waiting = held_ + pipe_bytes_available(own_pipe_);
    while (waiting > 0 && tcp_sndbuf(socket_) > 0) {
        if (held_ == 0) {
            const size_t size = std::min<size_t>({waiting, copy_buf_.size(), tcp_sndbuf(socket_)});
            held_ = static_cast<uint16_t>(pipe_receive(own_pipe_, copy_buf_.data(), size));
            vesk_check(held_ == size);
        }
        waiting -= held_;
        const uint8_t flags = TCP_WRITE_FLAG_COPY | (waiting > 0 ? TCP_WRITE_FLAG_MORE : 0);
        if (tcp_write(socket_, copy_buf_.data(), held_, flags) != ERR_OK) {
            VESK_LOG_E(TAG, "tcp_write error");
            break;
        }
        held_ = 0;
        batch_unacknowledged_ = true;
    }
    if (const err_t error = tcp_output(socket_); error != ERR_OK) {
        VESK_LOG_W(TAG, "tcp_output error: %d (data still queued)", error);
    }
}

bool TcpPipeLink::is_output_done() const {
    return held_ == 0 && (!own_pipe_ || pipe_bytes_available(own_pipe_) == 0);
}

void TcpPipeLink::close(std::string_view last_words) {
    own_pipe_ = nullptr;
    // With input unread, lwIP would reset the connection and throw the output away.
    consume_pending(pending_data_.size());
    tcp_pcb* socket = std::exchange(socket_, nullptr);
    if (!socket) return;

    tcp_arg(socket, nullptr);
    tcp_recv(socket, nullptr);
    tcp_sent(socket, nullptr);
    tcp_poll(socket, nullptr, 0);
    tcp_err(socket, nullptr);
    if (!last_words.empty()) {
        tcp_write(socket, last_words.data(), static_cast<uint16_t>(last_words.size()),
                  TCP_WRITE_FLAG_COPY);
    }
    if (const err_t error = tcp_close(socket); error != ERR_OK) {
        VESK_LOG_W(TAG, "tcp_close failed with err %d, aborting", error);
        tcp_abort(socket);
    }
}
