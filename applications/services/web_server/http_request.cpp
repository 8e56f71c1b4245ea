#include "applications/services/web_server/http_request.h"

#include "lib/toolbox/text.h"

#include <mongoose.h>

#include <charconv>

namespace {

constexpr size_t kMaxDecodedUriLength = 127;

struct MethodName {
    std::string_view name;
    HttpMethod method;
};

constexpr MethodName http_methods[] = {
    {"GET", HttpMethodGet},         {"POST", HttpMethodPost},       {"DELETE", HttpMethodDelete},
    {"PUT", HttpMethodPut},         {"OPTIONS", HttpMethodOptions}, {"HEAD", HttpMethodHead},
    {"CONNECT", HttpMethodConnect}, {"PATCH", HttpMethodPatch},     {"TRACE", HttpMethodTrace},
};

std::optional<std::string> percent_decode(mg_str text, size_t max_length, bool plus_is_space) {
    std::string decoded(max_length + 1, '\0');
    const int length =
        mg_url_decode(text.buf, text.len, decoded.data(), decoded.size(), plus_is_space);
    if (length < 0) return std::nullopt;
    decoded.resize(length);
    return decoded;
}

} // namespace

HttpMethod http_method_from_str(std::string_view text) {
    for (const auto& [name, method] : http_methods) {
        if (text_equal_ignoring_case(text, name)) return method;
    }
    return HttpMethodUnknown;
}

std::string http_method_list(HttpMethod allowed) {
    constexpr HttpMethod kAdvertised =
        HttpMethodGet | HttpMethodPost | HttpMethodPut | HttpMethodDelete;
    if (allowed & HttpMethodWebSocket) allowed = allowed | HttpMethodGet;
    std::string list;
    for (const auto& [name, method] : http_methods) {
        if (method & allowed & kAdvertised) list.append(list.empty() ? "" : ", ").append(name);
    }
    return list;
}

HttpRequest::HttpRequest(mg_http_message& parsed)
    : message{parsed}, method{http_method_from_str({parsed.method.buf, parsed.method.len})},
      path{uri()} {
    if (method == HttpMethodGet && header("Sec-WebSocket-Key")) method = HttpMethodWebSocket;
}

std::string_view HttpRequest::uri() const {
    return {message.uri.buf, message.uri.len};
}

std::optional<std::string> HttpRequest::decoded_uri() const {
    return percent_decode(message.uri, kMaxDecodedUriLength, false);
}

std::optional<std::string_view> HttpRequest::header(const char* name) const {
    const mg_str* value = mg_http_get_header(&message, name);
    if (!value) return std::nullopt;
    return std::string_view{value->buf, value->len};
}

void HttpRequest::add_header(const char* name, const char* value) const {
    for (mg_http_header& slot : message.headers) {
        if (slot.name.len > 0) continue;
        slot = {mg_str_s(name), mg_str_s(value)};
        return;
    }
}

bool HttpRequest::has_query(const char* name) const {
    return mg_http_var(message.query, mg_str_s(name)).buf != nullptr;
}

std::optional<std::string> HttpRequest::query(const char* name, size_t max_length) const {
    const mg_str value = mg_http_var(message.query, mg_str_s(name));
    return value.buf ? percent_decode(value, max_length, true) : std::nullopt;
}

std::optional<bool> HttpRequest::flag(const char* name) const {
    if (!has_query(name)) return false;
    const auto value = http_parse_decimal(query(name, 1).value_or(""), 1);
    return value ? std::optional{*value == 1} : std::nullopt;
}

size_t HttpRequest::content_length() const {
    return message.body.len;
}

std::string_view HttpRequest::body() const {
    return {message.body.buf, message.body.len};
}

std::optional<uint32_t> http_parse_decimal(std::string_view text, uint32_t max) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || value > max) return std::nullopt;
    return value;
}
