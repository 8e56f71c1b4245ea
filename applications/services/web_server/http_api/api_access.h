/// Who may use the API, and the routes that decide it. Server thread only.
#pragma once

#include "applications/services/web_server/http_router.h"
#include "lib/network/network.h"

enum HttpApiAccessStatus : uint8_t {
    HttpApiAccessStatusDenied = 1,
    /// The bit that all grants share.
    HttpApiAccessStatusGranted = 2,
    HttpApiAccessStatusGrantedToAll = HttpApiAccessStatusGranted | 4,
    HttpApiAccessStatusGrantedViaUserPassword = HttpApiAccessStatusGranted | 8,
    HttpApiAccessStatusGrantedViaToken = HttpApiAccessStatusGranted | 16,
    HttpApiAccessStatusGrantedViaEndpointAllowList = HttpApiAccessStatusGranted | 32,
    HttpApiAccessStatusGrantedViaNetifAllowList = HttpApiAccessStatusGranted | 64,
};

struct HttpApiAccessStatusEx {
    HttpApiAccessStatus status = HttpApiAccessStatusDenied;
    std::string token; ///< The credential, where one decided.
    /// Of a client that gave too many wrong credentials, whose credential was not even looked at.
    uint64_t retry_after_ms = 0;
};

/// Loads the mode and the key.
void http_api_access_init();

/// `request.path` is what follows "/api/". Records the use of a token.
HttpApiAccessStatusEx http_api_access_status(const HttpConnection& http,
                                             const HttpRequest& request);

/// The JavaScript runner marks every request of an app.
bool http_api_is_request_from_js(const HttpRequest& request);

/// Whether the request comes by one of the owner's own ways: the USB network, or the device itself
/// for BLE and the apps. Not over Wi-Fi, and not from the cloud.
bool http_api_is_from_owner(const HttpConnection& http, const HttpRequest& request);

bool is_connection_on_netif(const HttpConnection& http, NetworkNetif which);

inline constexpr std::string_view kHttpApiAccessPath = "access";
inline constexpr std::string_view kHttpApiTokensPath = "access/tokens";

/// The routes of those two paths, for every method.
void http_api_access_callback(HttpConnection& http, const HttpRequest& request);
void http_api_tokens_callback(HttpConnection& http, const HttpRequest& request);
