/// The state stream over a WebSocket. Each client that asks for it is a transport of the publisher.
#include "applications/services/state_publisher/state_message.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/web_server_i.h"
#include "lib/network/mongoose_timer.h"

#include <atomic>
#include <deque>

namespace {

constexpr char TAG[] = "StatusStream";

constexpr size_t kMaxClients = 4;
constexpr uint32_t kFrameIntervalMs = 100;
constexpr RateLimiterLimit kRateLimit{.period_ms = 1000, .max_packet_count = 11};
constexpr uint32_t kHeartbeatPeriodMs = 10'000;
/// At boot the server can be up a moment before the publisher, just when clients reconnect.
constexpr uint32_t kPublisherWaitMs = 500;

// A client that reads slowly fills its send buffer, then its queue, and then its transport is
// paused, where only the latest of each state waits.
constexpr size_t kMaxUnsentBytes = 8 * 1024;
constexpr size_t kQueueDepth = 8;
constexpr size_t kPauseAbove = 5;
constexpr size_t kResumeAt = 2;
constexpr uint32_t kRetryMs = 50;

void send_binary(mg_connection& connection, const ByteArray& bytes) {
    mg_ws_send(&connection, bytes.data(), bytes.size(), WEBSOCKET_OP_BINARY);
}

/// A browser is told nothing about a refused upgrade, so the refusal is a frame.
class RefusedClient final : public HttpWebSocket {
    void on_open(mg_connection& connection) override {
        ByteArray message;
        if (state_publisher_serialize_error_message(&message, KLP_Error_Severity_FATAL,
                                                    KLP_Error_Cause_RESOURCE_LIMIT)) {
            send_binary(connection, message);
        }
        connection.is_draining = 1;
    }

    void on_message(mg_connection&, const mg_ws_message&) override {}
};

/// All but `client_publish_callback` runs on the server's thread.
class Client final : public HttpWebSocket {
public:
    Client(mg_connection& connection, vesk::Record<StatePublisher> publisher)
        : conn_{connection}, publisher_{std::move(publisher)} {
        ++count_;
    }

    ~Client() override {
        client_set_enabled(false);
        --count_;
    }

    static bool is_slot_free() { return count_ < kMaxClients; }

private:
    void on_open(mg_connection&) override { heartbeat_timer_.start_repeating(kHeartbeatPeriodMs); }

    void on_message(mg_connection&, const mg_ws_message& message) override {
        switch (message.flags & 0x0F) {
        case WEBSOCKET_OP_PONG:
            is_waiting_for_pong_ = false;
            heartbeat_timer_.start_repeating(kHeartbeatPeriodMs);
            break;
        case WEBSOCKET_OP_PING:
            mg_ws_send(&conn_, message.data.buf, message.data.len, WEBSOCKET_OP_PONG);
            break;
        case WEBSOCKET_OP_TEXT: obey(Json::parse({message.data.buf, message.data.len})); break;
        }
        client_send_frame();
    }

    void obey(JsonView request) {
        const std::optional<bool> enable = request.exact("enable").as_bool();
        if (enable) client_set_enabled(*enable);
        const bool has_sent = request.exact("send").as_string() == "all" && client_send_all();
        if (!enable && !has_sent) VESK_LOG_E(TAG, "bad request");
    }

    bool is_enabled() const { return transport_handle_ != kStatePublisherNoTransport; }

    void client_set_enabled(bool enabled) {
        if (enabled == is_enabled()) return;
        if (enabled) {
            transport_handle_ = state_publisher_add_transport(
                publisher_.get(), StatePublisherTransportClassWebSocket, kFrameIntervalMs,
                kRateLimit, [this](const SharedByteArray& data) { client_publish_callback(data); });
        } else {
            state_publisher_del_transport(publisher_.get(), transport_handle_);
            transport_handle_ = kStatePublisherNoTransport;
        }
    }

    bool client_send_all() {
        if (!is_enabled()) return false;
        state_publisher_send_complete_snapshot(publisher_.get(), transport_handle_);
        return true;
    }

    void set_paused(bool paused) {
        if (is_enabled()) state_publisher_set_paused(publisher_.get(), transport_handle_, paused);
    }

    /// Holds up every transport, so it never waits for the server.
    void client_publish_callback(const SharedByteArray& data) {
        if (enqueue(data) > kPauseAbove) set_paused(true);
        if (is_wakeup_posted_.exchange(true)) return;
        web_srv_get_loop().post_to(conn_.id, [this](mg_connection&) {
            is_wakeup_posted_ = false;
            client_send_frame();
        });
    }

    /// Returns the length of the queue.
    size_t enqueue(const SharedByteArray& data) {
        const vesk::Lock lock{queue_mutex_};
        if (queue_.size() < kQueueDepth) {
            queue_.push_back(data);
        } else {
            VESK_LOG_E(TAG, "Queue overflow, update skipped (%zu)", queue_.size());
        }
        return queue_.size();
    }

    /// Returns the length of the queue.
    size_t move_to_send_buffer() {
        const vesk::Lock lock{queue_mutex_};
        for (; !queue_.empty() && conn_.send.len < kMaxUnsentBytes; queue_.pop_front()) {
            send_binary(conn_, *queue_.front());
        }
        return queue_.size();
    }

    void client_send_frame() {
        if (is_waiting_for_pong_) return;
        const size_t left = move_to_send_buffer();
        if (left <= kResumeAt) set_paused(false);
        if (left > 0) retry_timer_.start_once(kRetryMs);
    }

    void client_heartbeat_timer_callback() {
        if (std::exchange(is_waiting_for_pong_, true)) {
            // Not draining: one that has stopped reading would keep its slot for ever.
            conn_.is_closing = 1;
        } else {
            mg_ws_send(&conn_, "", 0, WEBSOCKET_OP_PING);
        }
    }

    static inline size_t count_ = 0;

    mg_connection& conn_;
    const vesk::Record<StatePublisher> publisher_;
    MongooseTimer heartbeat_timer_{conn_.mgr, [this] { client_heartbeat_timer_callback(); }};
    MongooseTimer retry_timer_{conn_.mgr, [this] { client_send_frame(); }};
    bool is_waiting_for_pong_ = false;

    std::atomic<StatePublisherTransportHandle> transport_handle_ = kStatePublisherNoTransport;
    std::atomic<bool> is_wakeup_posted_ = false;
    vesk::Mutex queue_mutex_;
    std::deque<SharedByteArray> queue_;
};

std::unique_ptr<HttpWebSocket> client_alloc(mg_connection& connection) {
    vesk::Record<StatePublisher> publisher{"state_publisher", kPublisherWaitMs};
    if (!publisher) {
        VESK_LOG_W(TAG, "State publisher is unavailable");
    } else if (!Client::is_slot_free()) {
        VESK_LOG_W(TAG, "No available websockets");
    } else {
        return std::make_unique<Client>(connection, std::move(publisher));
    }
    return std::make_unique<RefusedClient>();
}

} // namespace

void http_api_status_ws_callback(HttpConnection& http, const HttpRequest& request) {
    http.upgrade(request, client_alloc(http.raw()));
}
