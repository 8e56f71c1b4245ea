/// Routing through a tree of constant tables. All of it runs on the server's thread.
///
/// A request passes the tables twice: when its head has arrived, for admission and uploads, and
/// again with its body, unless it has been answered by then. Rows are tried in order, and the
/// first whose `uri` begins the path decides whether the method is allowed. A callback that leaves
/// the request unanswered passes it on to the later rows.
#pragma once

#include "applications/services/web_server/http_connection.h"
#include "applications/services/web_server/http_request.h"

using HttpCallback = void (*)(HttpConnection& http, const HttpRequest& request);

struct HttpHandler {
    /// A plain prefix, without regard to segments; one "/" after it is dropped too.
    std::string_view uri;
    HttpMethod method = HttpMethodAny;
    HttpCallback on_request = nullptr;
    HttpCallback on_headers = nullptr;
    /// Otherwise the callbacks run only when nothing of the path is left, and an empty `uri`
    /// stands for the group's own path.
    bool takes_remainder = false;
    /// The table for the rest of the path, in place of callbacks.
    const HttpRoutes* group = nullptr;
};

/// What `route` leaves of `path`; nothing if it does not match.
std::optional<std::string_view> http_match_route(const HttpHandler& route, std::string_view path);

/// The two phases. Afterwards `http.is_answered()` tells whether a route took the request.
void http_handle_headers(HttpRoutes routes, HttpConnection& http, const HttpRequest& request);
void http_handle_request(HttpRoutes routes, HttpConnection& http, const HttpRequest& request);

/// The URIs of the rows that lead to the route for `path`, joined by "/".
std::optional<std::string> http_resolve_route(HttpRoutes routes, std::string_view path);

/// Answers a method that is not `allowed`: OPTIONS with the preflight, any other with 405.
void http_reply_other_method(HttpConnection& http, const HttpRequest& request, HttpMethod allowed);
