/// What the parts of the web server share.
#pragma once

#include "applications/services/web_server/http_router.h"
#include "applications/services/web_server/web_server.h"
#include "lib/network/mongoose_loop.h"

/// The server's loop, from the start of its thread on. Other threads reach a connection through
/// `post_to`, and never touch it themselves.
MongooseLoop& web_srv_get_loop();

/// The route of the static pages.
void http_handle_dir(HttpConnection& http, const HttpRequest& request);

/// Writes a line of the access log, if its level asks for one. A `status_code` below 1 stands for
/// a reply that is yet to come.
void http_api_log_access(const mg_connection& connection, const HttpRequest& request,
                         int status_code);

/// The status of the reply that waits in the send buffer, or -1.
int http_api_extract_status(const mg_connection& connection);
