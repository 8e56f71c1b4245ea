#include "applications/services/mqtt_http_proxy/mqtt_http_proxy.h"

#include "applications/services/mqtt/mqtt.h"
#include "applications/services/web_server/http_connection.h"
#include "lib/network/mongoose_loop.h"
#include "lib/toolbox/text.h"

#include <atomic>
#include <deque>
#include <memory>

namespace {

constexpr char TAG[] = "MqttHttpProxy";
constexpr char kServerUrl[] = "http://127.0.0.1";
constexpr char kRefusal[] = "HTTP/1.1 422 Unprocessable Entity\r\n\r\n";
constexpr uint32_t kTimeoutMs = 5000;
/// Requests on the local server at once; the rest wait their turn. The sockets are shared with
/// all other clients of the web server.
constexpr size_t kMaxRunning = 4;

struct MqttHttpProxySrv;

/// One of the requests that the proxy has room for, given back when the request ends.
class MqttHttpProxySlot {
public:
    MqttHttpProxySlot() = default;
    explicit MqttHttpProxySlot(std::atomic<size_t>* requests) : requests_{requests} {
        ++*requests_;
    }
    MqttHttpProxySlot(MqttHttpProxySlot&& other) noexcept
        : requests_{std::exchange(other.requests_, nullptr)} {}
    MqttHttpProxySlot& operator=(MqttHttpProxySlot&& other) noexcept {
        std::swap(requests_, other.requests_);
        return *this;
    }
    ~MqttHttpProxySlot() {
        if (requests_) --*requests_;
    }

private:
    std::atomic<size_t>* requests_ = nullptr;
};

/// Once it has a connection to the server, that owns it.
struct MqttHttpProxyRequest {
    MqttHttpProxySrv* proxy;
    std::string data{};
    std::string response_topic{};
    std::string correlation_data{};
    uint32_t start_tick = vesk_get_tick();
    MqttHttpProxySlot slot{};
    /// Keeps the broker from sending more requests than the proxy has room for.
    MqttMessageHold hold{};
    bool is_answered = false;
    /// Its response ends with the head, whatever length that names.
    bool is_head = false;
};

struct MqttHttpProxySrv {
    vesk::Record<Mqtt> mqtt{"mqtt"};
    // One call for each request that the proxy takes, so that a call is never refused for room.
    MongooseLoop loop{kMqttReceiveMaximum};
    /// Taken on the MQTT thread and not yet ended; as many as the broker may send.
    std::atomic<size_t> requests = 0;
    std::deque<MqttHttpProxyRequest> waiting;
    size_t running = 0;
};

/// What the web server itself answers when it has no room, so that the cloud sees one answer for
/// both.
std::string overloaded() {
    const std::string body = http_error_body("Resource Limit Reached");
    return vesk::format("HTTP/1.1 508 Loop Detected\r\n%sContent-Length: %zu\r\n\r\n%s",
                        kHttpJsonHeaders, body.size(), body.c_str());
}

bool publish(const MqttHttpProxyRequest& request, std::string_view response) {
    const MqttProperty correlation{.type = MqttPropertyTypeCorrelationData,
                                   .string = request.correlation_data};
    return mqtt_publish_ex(request.proxy->mqtt.get(), MqttQosAtLeastOnce,
                           request.response_topic.c_str(), response, {&correlation, 1});
}

/// A response that cannot go out whole, being larger than the broker takes, gets 508 instead.
void respond(MqttHttpProxyRequest& request, std::string_view response) {
    request.is_answered = true;
    if (request.response_topic.empty() || request.correlation_data.empty()) return;
    if (!publish(request, response)) publish(request, overloaded());
}

void start_next(MqttHttpProxySrv* proxy);

void give_up(mg_connection* connection, const char* reason) {
    VESK_LOG_E(TAG, "%s", reason);
    connection->is_closing = 1;
}

bool is_late(const MqttHttpProxyRequest& request) {
    return vesk_get_tick() - request.start_tick >= kTimeoutMs;
}

void handle_event(mg_connection* connection, int event, void* data) {
    auto* request = static_cast<MqttHttpProxyRequest*>(connection->fn_data);
    if (event == MG_EV_CLOSE) {
        VESK_LOG_T(TAG, "HTTP connection closed");
        // The server hung up, or the response outgrew the receive buffer.
        if (!request->is_answered) respond(*request, overloaded());
        MqttHttpProxySrv* proxy = request->proxy;
        delete request;
        --proxy->running;
        return start_next(proxy);
    }
    // As a connection closes, Mongoose delivers a response that was cut short as if it were whole.
    if (connection->is_closing) return;

    if (event == MG_EV_POLL && is_late(*request)) {
        // The requester has stopped waiting.
        request->is_answered = true;
        give_up(connection, "HTTP timeout");
    } else if (event == MG_EV_READ && !http_heap_can_spare(connection->recv.size)) {
        respond(*request, overloaded());
        give_up(connection, "No memory for the response");
    } else if (event == MG_EV_HTTP_HDRS && request->is_head) {
        const mg_str head = static_cast<mg_http_message*>(data)->head;
        respond(*request, {head.buf, head.len});
        connection->is_closing = 1;
    } else if (event == MG_EV_HTTP_MSG) {
        const mg_str response = static_cast<mg_http_message*>(data)->message;
        VESK_LOG_T(TAG, "HTTP response of %zu bytes", response.len);
        respond(*request, {response.buf, response.len});
        connection->is_closing = 1;
    }
}

void start(MqttHttpProxyRequest request) {
    if (is_late(request)) return VESK_LOG_E(TAG, "HTTP timeout");
    MqttHttpProxySrv* proxy = request.proxy;
    // Without a socket Mongoose still makes a connection, but one that is closing.
    mg_connection* connection =
        mg_http_connect(proxy->loop.manager.get(), kServerUrl, nullptr, nullptr);
    if (!connection || connection->is_closing) {
        VESK_LOG_E(TAG, "Failed to process request");
        return respond(request, overloaded());
    }
    mqtt_http_proxy_mark_request(request.data);
    const std::string bytes = std::move(request.data);
    const std::string_view method = std::string_view{bytes}.substr(0, bytes.find(' '));
    request.is_head = text_equal_ignoring_case(method, "HEAD");
    mg_send(connection, bytes.data(), bytes.size());
    connection->fn = handle_event;
    connection->fn_data = new MqttHttpProxyRequest{std::move(request)};
    ++proxy->running;
}

void start_next(MqttHttpProxySrv* proxy) {
    while (proxy->running < kMaxRunning && !proxy->waiting.empty()) {
        MqttHttpProxyRequest request = std::move(proxy->waiting.front());
        proxy->waiting.pop_front();
        start(std::move(request));
    }
}

void forward(MqttHttpProxySrv* proxy, MqttHttpProxyRequest request) {
    if (!mqtt_http_proxy_is_request_allowed(request.data)) {
        VESK_LOG_E(TAG, "Bad request");
        return respond(request, kRefusal);
    }
    proxy->waiting.push_back(std::move(request));
    start_next(proxy);
}

/// On the MQTT thread, for which the proxy's own may be waiting.
void queue_request(MqttHttpProxySrv* proxy, const MqttMessage* message) {
    // A broker hands a kept message to every new session, and a request must run only once.
    if (mqtt_message_is_retained(message)) {
        VESK_LOG_W(TAG, "Retained request ignored");
        return;
    }
    MqttHttpProxyRequest request{.proxy = proxy};
    mqtt_message_get_string_property(message, MqttPropertyTypeResponseTopic,
                                     &request.response_topic);
    mqtt_message_get_string_property(message, MqttPropertyTypeCorrelationData,
                                     &request.correlation_data);
    // Any answer on such a topic would make the broker hang up.
    if (!request.response_topic.empty() && !mqtt_topic_name_is_valid(request.response_topic)) {
        VESK_LOG_E(TAG, "Bad response topic");
        return;
    }
    const std::string_view payload = mqtt_message_get_data(message);
    // A broker that keeps to the receive maximum never sends more than there is room for.
    if (proxy->requests >= kMqttReceiveMaximum || !http_heap_can_spare(2 * payload.size())) {
        VESK_LOG_E(TAG, "Request dropped");
        return respond(request, overloaded());
    }
    request.data = payload;
    request.slot = MqttHttpProxySlot{&proxy->requests};
    request.hold = mqtt_message_hold(message);
    // A function must be copyable, and a request is not.
    auto queued = std::make_shared<MqttHttpProxyRequest>(std::move(request));
    if (!proxy->loop.calls.post([proxy, queued] { forward(proxy, std::move(*queued)); }, 0)) {
        VESK_LOG_E(TAG, "Request dropped");
        respond(*queued, overloaded());
    }
}

} // namespace

int32_t mqtt_http_proxy_srv(void*) {
    const auto proxy = std::make_unique<MqttHttpProxySrv>();
    mqtt_subscribe(proxy->mqtt.get(), MqttQosExactlyOnce, "http-request",
                   [&](const MqttMessage* message) { queue_request(proxy.get(), message); });
    proxy->loop.run();
    return 0;
}
