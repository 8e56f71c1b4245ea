/// A request as the routes see it. It points into the connection's receive buffer, so neither it
/// nor the views that it returns outlive the route's callback.
#pragma once

#include "lib/toolbox/json.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct mg_http_message;

/// A request has one of these bits, a route a mask of them.
enum HttpMethod : uint32_t {
    HttpMethodUnknown = 0,
    HttpMethodGet = 1 << 0,
    HttpMethodHead = 1 << 1,
    HttpMethodPost = 1 << 2,
    HttpMethodPut = 1 << 3,
    HttpMethodDelete = 1 << 4,
    HttpMethodConnect = 1 << 5,
    HttpMethodOptions = 1 << 6,
    HttpMethodTrace = 1 << 7,
    HttpMethodPatch = 1 << 8,
    HttpMethodWebSocket = 1 << 9, ///< A GET that asks for the upgrade.
    HttpMethodAny = UINT32_MAX,
};

constexpr HttpMethod operator|(HttpMethod a, HttpMethod b) {
    return static_cast<HttpMethod>(+a | +b);
}

/// Ignores letter case.
HttpMethod http_method_from_str(std::string_view text);

/// "GET, POST": those of `allowed` that the API advertises.
std::string http_method_list(HttpMethod allowed);

struct HttpRequest {
    explicit HttpRequest(mg_http_message& parsed);

    /// Without the query, and not decoded.
    std::string_view uri() const;
    /// The URI percent-decoded; nothing if that fails or gives more than 127 bytes.
    std::optional<std::string> decoded_uri() const;

    std::optional<std::string_view> header(const char* name) const;
    /// Lets Mongoose see a header that the client did not send. Both texts must be constants.
    void add_header(const char* name, const char* value) const;

    bool has_query(const char* name) const;
    /// Percent-decoded; nothing if it is absent, malformed or longer than `max_length`.
    std::optional<std::string> query(const char* name, size_t max_length) const;
    /// A query variable of "0" or "1". False if it is absent; nothing for any other value.
    std::optional<bool> flag(const char* name) const;

    /// The length that the head announces.
    size_t content_length() const;
    /// Only in the request phase.
    std::string_view body() const;
    Json json() const { return Json::parse(body()); }

    mg_http_message& message;
    HttpMethod method;
    /// What the routes so far have left of the URI.
    std::string_view path;
};

/// The position of `text` in a table of names, as the enumeration that indexes the table.
template <class Enum>
std::optional<Enum> http_find_name(std::span<const std::string_view> names, std::string_view text) {
    for (size_t index = 0; index < names.size(); ++index) {
        if (names[index] == text) return static_cast<Enum>(index);
    }
    return std::nullopt;
}

/// Takes decimal digits and nothing else.
std::optional<uint32_t> http_parse_decimal(std::string_view text, uint32_t max);
