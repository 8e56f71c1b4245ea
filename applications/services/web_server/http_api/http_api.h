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

extern const HttpRoutes handlers_assets;
extern const HttpRoutes handlers_storage;
extern const HttpRoutes handlers_display;
extern const HttpRoutes api_audio_handlers;
extern const HttpRoutes status_handlers;
extern const HttpRoutes handlers_wifi;
extern const HttpRoutes api_update_handlers;
extern const HttpRoutes handlers_ble;
extern const HttpRoutes api_time_handlers;
extern const HttpRoutes api_account_handlers;
extern const HttpRoutes handlers_kelmo;
extern const HttpRoutes handlers_matter;
extern const HttpRoutes api_apps_handlers;

void http_api_input_callback(HttpConnection& http, const HttpRequest& request);
void http_api_streaming_single_frame_callback(HttpConnection& http, const HttpRequest& request);
void http_api_name_callback(HttpConnection& http, const HttpRequest& request);
void http_api_log_dump_callback(HttpConnection& http, const HttpRequest& request);

/// Notes the time of the start.
void http_api_status_init();
/// Creates the folder of the apps' assets.
void http_api_assets_init();
