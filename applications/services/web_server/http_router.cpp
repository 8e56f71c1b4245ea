#include "applications/services/web_server/http_router.h"

namespace {

void http_reply_405_method_not_allowed(HttpConnection& http, HttpMethod allowed, bool close) {
    const std::string headers = kHttpJsonHeaders + ("Allow: " + http_method_list(allowed)) +
                                (close ? "\r\nConnection: close\r\n" : "\r\n");
    http.reply(405, headers.c_str(), http_error_body("Method Not Allowed"));
}

void http_reply_cors_preflight(HttpConnection& http, HttpMethod allowed) {
    const std::string headers =
        kHttpCorsHeaders + ("Access-Control-Allow-Methods: " + http_method_list(allowed)) + "\r\n";
    http.reply(200, headers.c_str(), "");
}

bool accepts(const HttpHandler& route, std::string_view remainder) {
    return route.takes_remainder || remainder.empty();
}

/// `callback` selects the phase; `refuse` meets a method that a matching row does not allow.
template <class Refuse>
void dispatch(HttpRoutes routes, HttpCallback HttpHandler::*callback, HttpConnection& http,
              const HttpRequest& request, const Refuse& refuse) {
    for (const HttpHandler& route : routes) {
        const auto remainder = http_match_route(route, request.path);
        // A row takes part in the header phase only if it has something to do there.
        const bool sits_out = callback == &HttpHandler::on_headers && !route.on_headers;
        if (!remainder || (sits_out && !route.group)) continue;
        HttpRequest inner = request;
        inner.path = *remainder;
        if (!(request.method & route.method)) {
            refuse(route.method);
        } else if (route.group) {
            dispatch(*route.group, callback, http, inner, refuse);
        } else if (route.*callback && accepts(route, *remainder)) {
            (route.*callback)(http, inner);
        }
        if (http.is_answered()) return;
    }
}

} // namespace

std::optional<std::string_view> http_match_route(const HttpHandler& route, std::string_view path) {
    if (!path.starts_with(route.uri)) return std::nullopt;
    path.remove_prefix(route.uri.size());
    if (path.starts_with('/')) path.remove_prefix(1);
    if (route.uri.empty() && !accepts(route, path)) return std::nullopt;
    return path;
}

void http_handle_headers(HttpRoutes routes, HttpConnection& http, const HttpRequest& request) {
    dispatch(routes, &HttpHandler::on_headers, http, request, [&](HttpMethod allowed) {
        // A preflight is the request phase's to answer.
        if (request.method == HttpMethodOptions) return;
        http_reply_405_method_not_allowed(http, allowed, true);
    });
}

void http_handle_request(HttpRoutes routes, HttpConnection& http, const HttpRequest& request) {
    dispatch(routes, &HttpHandler::on_request, http, request,
             [&](HttpMethod allowed) { http_reply_other_method(http, request, allowed); });
}

std::optional<std::string> http_resolve_route(HttpRoutes routes, std::string_view path) {
    for (const HttpHandler& route : routes) {
        const auto remainder = http_match_route(route, path);
        if (!remainder) continue;
        const std::string uri{route.uri};
        if (!route.group) {
            if (accepts(route, *remainder)) return uri;
        } else if (const auto inner = http_resolve_route(*route.group, *remainder)) {
            return inner->empty() ? uri : uri + "/" + *inner;
        }
    }
    return std::nullopt;
}

void http_reply_other_method(HttpConnection& http, const HttpRequest& request, HttpMethod allowed) {
    if (request.method == HttpMethodOptions) return http_reply_cors_preflight(http, allowed);
    http_reply_405_method_not_allowed(http, allowed, false);
}
