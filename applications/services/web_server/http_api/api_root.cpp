#include "applications/services/web_server/http_api/api_access.h"
#include "applications/services/web_server/http_api/http_api.h"
#include "lib/api_version/api_version.h"

#include <cinttypes>

namespace {

void http_api_version_callback(HttpConnection& http, const HttpRequest&) {
    http.reply_object(Json::object().set("api_semver", web_server_get_api_version_string()));
}

void http_api_transport_callback(HttpConnection& http, const HttpRequest&) {
    const bool is_wifi = is_connection_on_netif(http, NetworkNetifWifi);
    http.reply_object(Json::object().set("type", is_wifi ? "wifi" : "usb"));
}

constexpr HttpHandler handlers_api_root[] = {
    {"version", HttpMethodGet, http_api_version_callback},
    {"transport", HttpMethodGet, http_api_transport_callback},
    {.uri = "assets", .group = &handlers_assets},
    {.uri = "storage", .group = &handlers_storage},
    {.uri = "display", .group = &handlers_display},
    {.uri = "audio", .group = &api_audio_handlers},
    {"input", HttpMethodPost, http_api_input_callback},
    {.uri = "status", .group = &status_handlers},
    {"status/ws", HttpMethodWebSocket, http_api_status_ws_callback},
    {.uri = "wifi", .group = &handlers_wifi},
    {.uri = "update", .group = &api_update_handlers},
    {"screen", HttpMethodGet, http_api_streaming_single_frame_callback},
    {.uri = "ble", .group = &handlers_ble},
    {.uri = "time", .group = &api_time_handlers},
    {"name", HttpMethodGet | HttpMethodPost, http_api_name_callback},
    {"log_dump", HttpMethodPost, http_api_log_dump_callback},
    {.uri = "account", .group = &api_account_handlers},
    {.uri = "kelmo", .group = &handlers_kelmo},
    {.uri = "smart_home", .group = &handlers_matter},
    {.uri = "apps", .group = &api_apps_handlers},
};

std::optional<std::string> stated_version(const HttpRequest& request) {
    if (request.method == HttpMethodWebSocket) {
        auto version = request.query("x-api-sem-ver", 7);
        return version == "" ? std::nullopt : version;
    }
    const auto version = request.header("X-API-Sem-Ver");
    return version ? std::optional{std::string{*version}} : std::nullopt;
}

/// Only the major version must agree. Replies when it does not.
bool http_api_is_version_allowed(HttpConnection& http, const HttpRequest& request) {
    const auto version = stated_version(request);
    // A client of any version may ask which one the device has.
    if (!version || request.path == "version") return true;
    const auto major = http_parse_decimal(version->substr(0, version->find('.')), UINT8_MAX);
    if (!major) {
        http.reply_bad_request();
    } else if (*major != web_server_api_version.major) {
        http.reply_error(405, "Incompatible API version");
    }
    return !http.is_answered();
}

void reply_locked_out(HttpConnection& http, uint64_t retry_after_ms) {
    const uint64_t seconds = (retry_after_ms + 999) / 1000;
    const std::string headers =
        kHttpClosingJsonHeaders + vesk::format("Retry-After: %" PRIu64 "\r\n", seconds);
    http.reply(429, headers.c_str(),
               http_error_body("Too many wrong credentials, try again later"));
}

} // namespace

void http_api_init() {
    http_api_status_init();
    http_api_assets_init();
    http_api_access_init();
}

void http_api_root_hdr_callback(HttpConnection& http, const HttpRequest& request) {
    const HttpApiAccessStatusEx access = http_api_access_status(http, request);
    if (access.retry_after_ms > 0) {
        reply_locked_out(http, access.retry_after_ms);
    } else if (!(access.status & HttpApiAccessStatusGranted)) {
        http.reply_forbidden();
    } else if (http_api_is_version_allowed(http, request)) {
        http_handle_headers(handlers_api_root, http, request);
    }
}

void http_api_root_callback(HttpConnection& http, const HttpRequest& request) {
    if (request.path == kHttpApiAccessPath) {
        http_api_access_callback(http, request);
    } else if (request.path.starts_with(kHttpApiTokensPath)) {
        http_api_tokens_callback(http, request);
    } else {
        http_handle_request(handlers_api_root, http, request);
    }
}

std::string http_api_resolve_route(std::string_view path) {
    if (path == kHttpApiAccessPath) return std::string{kHttpApiAccessPath};
    if (path.starts_with(kHttpApiTokensPath)) return std::string{kHttpApiTokensPath};
    return http_resolve_route(handlers_api_root, path).value_or("");
}
