#include "applications/services/mqtt_http_proxy/mqtt_http_proxy.h"

#include "applications/services/mqtt/mqtt.h"
#include "applications/services/web_server/http_connection.h"
#include "lib/network/mongoose_loop.h"

namespace {

constexpr char TAG[] = "MqttHttpProxy";
constexpr char kServerUrl[] = "http://127.0.0.1";
constexpr char kRefusal[] = "HTTP/1.1 422 Unprocessable Entity\r\n\r\n";
constexpr uint32_t kTimeoutMs = 5000;

struct MqttHttpProxySrv {
    vesk::Record<Mqtt> mqtt{"mqtt"};
    MongooseLoop loop;
};

/// Once it has a connection to the server, that owns it.
struct MqttHttpProxyRequest {
    Mqtt* mqtt;
    std::string data;
    std::string response_topic{};
    std::string correlation_data{};
    uint32_t start_tick = vesk_get_tick();
};

void respond(const MqttHttpProxyRequest& request, std::string_view response) {
    if (request.response_topic.empty() || request.correlation_data.empty()) return;
    const MqttProperty correlation{.type = MqttPropertyTypeCorrelationData,
                                   .string = request.correlation_data};
    mqtt_publish_ex(request.mqtt, MqttQosAtLeastOnce, request.response_topic.c_str(), response,
                    {&correlation, 1});
}

void give_up(mg_connection* connection, const char* reason) {
    VESK_LOG_E(TAG, "%s", reason);
    connection->is_closing = 1;
}

void handle_event(mg_connection* connection, int event, void* data) {
    auto* request = static_cast<MqttHttpProxyRequest*>(connection->fn_data);
    if (event == MG_EV_CLOSE) {
        VESK_LOG_T(TAG, "HTTP connection closed");
        delete request;
    }
    // As a connection closes, Mongoose delivers a response that was cut short as if it were whole.
    if (connection->is_closing) return;

    if (event == MG_EV_POLL && vesk_get_tick() - request->start_tick >= kTimeoutMs) {
        give_up(connection, "HTTP timeout");
    } else if (event == MG_EV_READ && !http_heap_can_spare(connection->recv.size)) {
        give_up(connection, "No memory for the response");
    } else if (event == MG_EV_HTTP_MSG) {
        const mg_str response = static_cast<mg_http_message*>(data)->message;
        VESK_LOG_T(TAG, "HTTP response of %zu bytes", response.len);
        respond(*request, {response.buf, response.len});
        connection->is_closing = 1;
    }
}

void forward(MqttHttpProxySrv* proxy, MqttHttpProxyRequest request) {
    if (!mqtt_http_proxy_is_request_allowed(request.data)) {
        VESK_LOG_E(TAG, "Bad request");
        return respond(request, kRefusal);
    }
    // Without a socket Mongoose still makes a connection, but one that is closing.
    mg_connection* connection =
        mg_http_connect(proxy->loop.manager.get(), kServerUrl, nullptr, nullptr);
    if (!connection || connection->is_closing) {
        VESK_LOG_E(TAG, "Failed to process request");
        return respond(request, kRefusal);
    }
    mqtt_http_proxy_mark_request(request.data);
    const std::string bytes = std::move(request.data);
    mg_send(connection, bytes.data(), bytes.size());
    connection->fn = handle_event;
    connection->fn_data = new MqttHttpProxyRequest{std::move(request)};
}

/// On the MQTT thread, for which the proxy's own may be waiting.
bool queue_request(MqttHttpProxySrv* proxy, const MqttMessage* message) {
    const std::string_view payload = mqtt_message_get_data(message);
    if (!http_heap_can_spare(2 * payload.size())) return false;
    MqttHttpProxyRequest request{proxy->mqtt.get(), std::string{payload}};
    mqtt_message_get_string_property(message, MqttPropertyTypeResponseTopic,
                                     &request.response_topic);
    mqtt_message_get_string_property(message, MqttPropertyTypeCorrelationData,
                                     &request.correlation_data);
    return proxy->loop.calls.post(
        [proxy, request = std::move(request)]() mutable { forward(proxy, std::move(request)); }, 0);
}

} // namespace

int32_t mqtt_http_proxy_srv(void*) {
    const auto proxy = std::make_unique<MqttHttpProxySrv>();
    mqtt_subscribe(proxy->mqtt.get(), MqttQosExactlyOnce, "http-request",
                   [&](const MqttMessage* message) {
                       if (!queue_request(proxy.get(), message)) VESK_LOG_E(TAG, "Request dropped");
                   });
    proxy->loop.run();
    return 0;
}
