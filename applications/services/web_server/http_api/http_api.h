/// The routes under "/api". All run on the server's thread, and may block it on a service.
///
/// A group of routes is a file of this folder with a table, a declaration here, a row in
/// `handlers_api_root`, and its entries in docs/openapi.yaml.
#pragma once

#include "applications/services/web_server/http_router.h"

/// Once, before the first request.
void http_api_init();

/// Admission and the version check, then the header phase of the routes.
void http_api_root_hdr_callback(HttpConnection& http, const HttpRequest& request);
void http_api_root_callback(HttpConnection& http, const HttpRequest& request);

void http_api_status_ws_callback(HttpConnection& http, const HttpRequest& request);

/// See `web_server_resolve_api_route`; `path` is what follows "/api/".
std::string http_api_resolve_route(std::string_view path);
