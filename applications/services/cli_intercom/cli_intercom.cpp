/// Three threads: the link's receive thread fills `intercom_rx_stream_`, the service's thread moves
/// that to the pipe and owns the session, and "CliIntercomTx" forwards what is typed.
#include "applications/services/cli_intercom/cli_intercom.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>

#include "applications/services/intercom/intercom.h"
#include "lib/bytes/bytes.h"

namespace {

constexpr char TAG[] = "CliIntercom";

/// The upper two bits of a frame's first byte; the lower six count the bytes that follow.
enum CliIntercomMessageType : uint8_t {
    CliIntercomMessageTypeSpawn,
    CliIntercomMessageTypeDisconnect,
    CliIntercomMessageTypeData,
};
constexpr unsigned kTypeShift = 6;
constexpr size_t kMaxLength = (1U << kTypeShift) - 1;

constexpr uint32_t kControlTimeoutMs = 100;
constexpr uint32_t kDataTimeoutMs = 2000;
/// How often a thread that waits looks whether the session has ended.
constexpr uint32_t kRecheckMs = 100;

enum Event : uint32_t {
    EventProtocolDisconnect = 1U << 0,
    EventIntercomDesync = 1U << 1,
};

} // namespace

struct CliIntercom {
    CliIntercom();

    CliIntercomSpawnStatus spawn(PipeSide* pipe, bool close_pipe_on_detach);
    void unlock_after_session(VeskApiLock& lock);

    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 4};

private:
    void cli_intercom_intercom_rx_callback(ByteView frame);
    void cli_intercom_attach_own_pipe(PipeSide* pipe);
    void cli_intercom_drain_rx_to_pipe();
    void discard_rx();
    void cli_intercom_handle_disconnect();
    void cli_intercom_tx_worker();
    bool forward_typed_bytes();
    bool send(CliIntercomMessageType type, ByteView payload, uint32_t timeout);

    const vesk::Record<Intercom> intercom_{"intercom"};
    IntercomChannel* intercom_ch_ = nullptr;
    vesk::StreamBuffer intercom_rx_stream_{4096};
    vesk::Semaphore tx_data_available_{1, 0};

    std::atomic<bool> in_session_ = false;
    PipeSide* own_pipe_ = nullptr;
    bool close_pipe_on_detach_ = false;
    std::optional<vesk::Thread> tx_thread_;
    VeskApiLock* join_lock_ = nullptr;

    vesk::Subscription rx_watch_;
    vesk::Subscription link_watch_;
};

CliIntercom::CliIntercom() {
    intercom_ch_ = intercom_channel_open(
        intercom_.get(), IntercomChannelIdCli,
        [](const void* data, size_t size, void* self) {
            static_cast<CliIntercom*>(self)->cli_intercom_intercom_rx_callback(
                byte_view(data, size));
        },
        this);
    rx_watch_ = event_loop.watch(intercom_rx_stream_.handle(),
                                 VeskEventLoopEventIn | VeskEventLoopEventFlagEdge,
                                 [this] { cli_intercom_drain_rx_to_pipe(); });
    event_loop.on_custom_event([this](uint32_t events) {
        if (events & EventProtocolDisconnect) VESK_LOG_D(TAG, "ProtocolDisconnect");
        cli_intercom_handle_disconnect();
    });
    link_watch_ = vesk::observe<IntercomStatus>(
        intercom_get_state(intercom_.get()), [this](IntercomStatus status) {
            if (!intercom_status_is_error(status)) return;
            VESK_LOG_W(TAG, "Intercom lost sync, signaling death");
            event_loop.raise(EventIntercomDesync);
        });
}

void CliIntercom::cli_intercom_intercom_rx_callback(ByteView frame) {
    if (frame.empty() || frame.size() != 1 + (frame[0] & kMaxLength)) return;
    const unsigned type = frame[0] >> kTypeShift;
    ByteView payload = frame.subspan(1);

    if (type == CliIntercomMessageTypeDisconnect && payload.empty()) {
        event_loop.raise(EventProtocolDisconnect);
    } else if (type == CliIntercomMessageTypeData) {
        // This holds up the whole link, so never for longer than somebody is there to read.
        while (in_session_ && !payload.empty()) {
            payload = payload.subspan(intercom_rx_stream_.send(payload, kRecheckMs));
        }
    }
}

CliIntercomSpawnStatus CliIntercom::spawn(PipeSide* pipe, bool close_pipe_on_detach) {
    VESK_LOG_D(TAG, "ApiSpawn");
    if (in_session_) return CliIntercomSpawnStatusChannelTaken;

    discard_rx();
    in_session_ = true;
    close_pipe_on_detach_ = close_pipe_on_detach;
    cli_intercom_attach_own_pipe(pipe);
    if (!send(CliIntercomMessageTypeSpawn, {}, kControlTimeoutMs)) {
        cli_intercom_handle_disconnect();
        return CliIntercomSpawnStatusTimeout;
    }
    // Only now, or what was typed ahead would arrive before the session exists.
    tx_thread_.emplace("CliIntercomTx", 1024, [this] { cli_intercom_tx_worker(); }).start();
    return CliIntercomSpawnStatusOk;
}

void CliIntercom::cli_intercom_attach_own_pipe(PipeSide* pipe) {
    own_pipe_ = pipe;
    pipe_attach_to_event_loop(pipe, event_loop.handle());
    pipe_set_callback_context(pipe, this);
    pipe_set_data_arrived_callback(
        pipe,
        [](PipeSide*, void* self) {
            static_cast<CliIntercom*>(self)->tx_data_available_.release();
        },
        VeskEventLoopEventFlagEdge);
    pipe_set_space_freed_callback(
        pipe,
        [](PipeSide*, void* self) {
            static_cast<CliIntercom*>(self)->cli_intercom_drain_rx_to_pipe();
        },
        VeskEventLoopEventFlagEdge);
    // On the level, so that a pipe which broke before it came here ends the session too.
    pipe_set_broken_callback(pipe, [](PipeSide*, void* self) {
        static_cast<CliIntercom*>(self)->cli_intercom_handle_disconnect();
    });
}

void CliIntercom::unlock_after_session(VeskApiLock& lock) {
    VESK_LOG_D(TAG, "ApiJoin");
    vesk_check(!join_lock_);
    if (in_session_) {
        join_lock_ = &lock;
    } else {
        lock.unlock();
    }
}

void CliIntercom::cli_intercom_drain_rx_to_pipe() {
    std::array<uint8_t, 2 * kMaxLength> piece;
    while (own_pipe_) {
        const size_t size = std::min(
            {intercom_rx_stream_.available(), pipe_spaces_available(own_pipe_), piece.size()});
        if (size == 0) break;
        pipe_send(own_pipe_, piece.data(), intercom_rx_stream_.receive({piece.data(), size}, 0));
    }
}

/// By reading, since a reset is refused while the receive thread waits for room.
void CliIntercom::discard_rx() {
    std::array<uint8_t, kMaxLength> piece;
    while (intercom_rx_stream_.receive(piece, 0) > 0) {
    }
}

void CliIntercom::cli_intercom_handle_disconnect() {
    if (!in_session_.exchange(false)) return;
    tx_data_available_.release();
    tx_thread_.reset();

    cli_intercom_drain_rx_to_pipe();
    discard_rx();
    pipe_detach_from_event_loop(own_pipe_);
    if (close_pipe_on_detach_) pipe_close(own_pipe_);
    own_pipe_ = nullptr;
    if (join_lock_) std::exchange(join_lock_, nullptr)->unlock();
}

void CliIntercom::cli_intercom_tx_worker() {
    while (in_session_) {
        if (pipe_bytes_available(own_pipe_) == 0) {
            tx_data_available_.acquire(kRecheckMs);
        } else if (!forward_typed_bytes()) {
            if (!in_session_) return;
            VESK_LOG_E(TAG, "TX failed, disconnecting");
            return event_loop.raise(EventProtocolDisconnect);
        }
    }
    send(CliIntercomMessageTypeDisconnect, {}, kControlTimeoutMs);
}

bool CliIntercom::forward_typed_bytes() {
    std::array<uint8_t, kMaxLength> typed;
    const size_t size = pipe_receive(own_pipe_, typed.data(),
                                     std::min(pipe_bytes_available(own_pipe_), typed.size()));
    return send(CliIntercomMessageTypeData, {typed.data(), size}, kDataTimeoutMs);
}

bool CliIntercom::send(CliIntercomMessageType type, ByteView payload, uint32_t timeout) {
    std::array<uint8_t, 1 + kMaxLength> frame;
    ByteWriter writer{frame};
    writer.u8(static_cast<uint8_t>(type << kTypeShift | payload.size())).bytes(payload);
    return intercom_tx(intercom_ch_, frame.data(), writer.position(), timeout) == writer.position();
}

int32_t cli_intercom_srv(void*) {
    const auto bridge = std::make_unique<CliIntercom>();
    vesk_record_create("cli_intercom", bridge.get());
    bridge->event_loop.run();
    return 0;
}

CliIntercomSpawnStatus cli_intercom_spawn(CliIntercom* cli_intercom, PipeSide* pipe,
                                          bool close_pipe_on_detach) {
    vesk_check(cli_intercom && pipe);
    return cli_intercom->calls.call(
        [&] { return cli_intercom->spawn(pipe, close_pipe_on_detach); });
}

void cli_intercom_join(CliIntercom* cli_intercom) {
    vesk_check(cli_intercom);
    VeskApiLock ended;
    cli_intercom->calls.call([&] { cli_intercom->unlock_after_session(ended); });
    // As long as the user's session: it ends when its client leaves and the pipe breaks, when the
    // co-processor ends it, and when the link fails, so a silent co-processor cannot keep it.
    ended.wait();
}
