#include "applications/services/mqtt_http_proxy/mqtt_http_proxy.h"

#include "applications/services/web_server/http_request.h"
#include "applications/services/web_server/web_server.h"
#include "lib/toolbox/text.h"

#include <mongoose.h>

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kApiPrefix = "/api/";
constexpr std::string_view kLineEnd = "\r\n";

struct MqttHttpProxyBlocklistEntry {
    std::string_view name;
    HttpMethod methods;
};

/// What could cut the device off, hand it to somebody else, or run code on it.
constexpr MqttHttpProxyBlocklistEntry mqtt_http_proxy_blocklist[]{
    {"update", HttpMethodPost},
    {"account", HttpMethodDelete},
    {"account/link", HttpMethodPost},
    {"account/backend", HttpMethodPut},
    {"wifi/connect", HttpMethodPost},
    {"wifi/disconnect", HttpMethodPost},
    {"wifi/networks", HttpMethodGet},
    {"apps/list", HttpMethodGet},
    {"apps", HttpMethodDelete},
    {"apps/stage", HttpMethodPost},
    {"apps/install", HttpMethodPost},
    {"apps/launch", HttpMethodPost},
    {"apps/quit", HttpMethodPost},
    {"apps/settings", HttpMethodGet | HttpMethodPut | HttpMethodDelete},
    // The access mode and the tokens are the local owner's.
    {"access", HttpMethodPost},
    {"access/tokens", HttpMethodGet | HttpMethodPost | HttpMethodDelete},
};

bool is_blocked(const HttpRequest& request) {
    const std::string route = web_server_resolve_api_route(request.uri());
    return std::any_of(std::begin(mqtt_http_proxy_blocklist), std::end(mqtt_http_proxy_blocklist),
                       [&](const MqttHttpProxyBlocklistEntry& entry) {
                           return entry.name == route && (entry.methods & request.method);
                       });
}

bool is_upgrade(const HttpRequest& request) {
    return request.method == HttpMethodWebSocket ||
           (request.method == HttpMethodGet &&
            text_equal_ignoring_case(request.header("Connection").value_or(""), "upgrade"));
}

bool skip(std::string_view& rest, size_t count, std::string_view then) {
    if (count > rest.size() || !rest.substr(count).starts_with(then)) return false;
    rest.remove_prefix(count + then.size());
    return true;
}

/// Whether `rest` is well-formed chunks, and ends with the last one.
bool is_one_chunked_body(std::string_view rest) {
    for (size_t size = 1; size > 0;) {
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), size, 16);
        if (error != std::errc{}) return false;
        if (!skip(rest, end - rest.data(), kLineEnd) || !skip(rest, size, kLineEnd)) return false;
    }
    return rest.empty();
}

/// The server would take anything more for a second request, which nobody has checked.
bool is_only_body(const HttpRequest& request, std::string_view rest) {
    if (!request.header("Transfer-Encoding")) return rest.size() <= request.content_length();
    return mg_strcmp(request.message.proto, mg_str("HTTP/1.1")) == 0 && is_one_chunked_body(rest);
}

} // namespace

bool mqtt_http_proxy_is_request_allowed(std::string_view payload) {
    mg_http_message message;
    const int head_size = mg_http_parse(payload.data(), payload.size(), &message);
    if (head_size <= 0) return false;
    const HttpRequest request{message};
    return request.uri().starts_with(kApiPrefix) && request.uri() != kApiPrefix &&
           is_only_body(request, payload.substr(head_size)) && !is_blocked(request) &&
           !is_upgrade(request);
}

void mqtt_http_proxy_mark_request(std::string& request) {
    // Right after the request line, so that no header of the cloud's can come before it.
    const size_t line_end = request.find('\n');
    if (line_end == std::string::npos) return;
    request.insert(line_end + 1, std::string{kWebServerProxyMarker} + ": mqtt\r\n");
}
