#include "applications/services/mqtt/mqtt.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/web_server/http_pending_reply.h"

namespace {

constexpr uint32_t kLinkTimeoutMs = 3000;
constexpr size_t kPinLength = 4;

vesk::Record<Mqtt> open_mqtt() {
    return vesk::Record<Mqtt>{"mqtt"};
}

void http_api_account_unlink(HttpConnection& http, const HttpRequest&) {
    mqtt_unlink(open_mqtt().get());
    http.reply_ok();
}

/// On the cloud link's thread.
void mqtt_link_events_callback(const MqttEvent& event,
                               const HttpPendingReply::Completer& complete) {
    if (event.type != MqttEventTypeLinkPinReceived) return;
    const std::string pin{std::string_view{event.link_pin_received.pin}.substr(0, kPinLength)};
    const auto expires_at = static_cast<uint32_t>(event.link_pin_received.expires_at);
    complete([pin, expires_at](HttpConnection& http) {
        http.closing().reply_object(Json::object().set("code", pin).set("expires_at", expires_at));
    });
}

void mqtt_link_timeout(HttpConnection& http) {
    http.closing().reply_error(503, "PIN request timeout");
}

void http_api_account_link(HttpConnection& http, const HttpRequest&) {
    const auto mqtt = open_mqtt();
    const MqttStatus status = mqtt_get_status(mqtt.get());
    if (status == MqttStatusConnectedLinked) return http.reply_error(400, "Already linked");
    if (status != MqttStatusConnectedNotLinked) return http.reply_error(400, "Not connected");

    HttpPendingReply& pending = http.defer();
    pending.hold(vesk::subscribe<MqttEvent>(
        mqtt_get_pubsub(mqtt.get()), [complete = pending.completer()](const MqttEvent& event) {
            mqtt_link_events_callback(event, complete);
        }));
    pending.set_timeout(kLinkTimeoutMs, mqtt_link_timeout);
    // If no request goes out, the time-out answers.
    mqtt_request_link_pin(mqtt.get());
}

void http_api_account_get_info(HttpConnection& http, const HttpRequest&) {
    MqttSessionInfo session;
    mqtt_get_session_info(open_mqtt().get(), &session);
    Json body = Json::object().set("linked", session.is_valid);
    if (session.is_valid) {
        body.set("id", session.session_id).set("email", session.email);
        body.set("user_id", session.user_id);
    }
    http.reply_object(body);
}

void http_api_account_get_status(HttpConnection& http, const HttpRequest&) {
    constexpr const char* kStatusNames[] = {"error", "disconnected", "connected", "connected"};
    const MqttStatus status = mqtt_get_status(open_mqtt().get());
    http.reply_object(Json::object().set("status", kStatusNames[status]));
}

void http_api_account_mqtt_backend(HttpConnection& http, const HttpRequest& request) {
    MqttConfig config;
    if (request.method == HttpMethodGet) {
        mqtt_get_config(open_mqtt().get(), &config);
        return http.reply_json(mqtt_config_serialize(&config) + "\n");
    }

    if (!mqtt_config_deserialize(&config, request.body())) {
        return http.reply_error(400, "Malformed request");
    }
    if (!mqtt_set_config(open_mqtt().get(), &config)) return http.reply_error(400, "Invalid value");
    http.reply_ok();
}

constexpr HttpHandler kRoutes[] = {
    {"", HttpMethodDelete, http_api_account_unlink},
    {"link", HttpMethodPost, http_api_account_link},
    {"info", HttpMethodGet, http_api_account_get_info},
    {"status", HttpMethodGet, http_api_account_get_status},
    {"backend", HttpMethodGet | HttpMethodPut, http_api_account_mqtt_backend},
};

} // namespace

constinit const HttpRoutes api_account_handlers{kRoutes};
