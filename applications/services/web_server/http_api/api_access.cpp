#include "applications/services/web_server/http_api/api_access.h"

#include "applications/services/api_tokens/api_tokens.h"
#include "applications/services/web_server/http_api/credential_lockout.h"
#include "applications/services/web_server/web_server.h"
#include "lib/toolbox/json_config.h"
#include "lib/toolbox/sha256_calc.h"
#include "lib/toolbox/text.h"

#include <lwip/netif.h>
#include <mongoose.h>

#include <algorithm>
#include <array>
#include <cinttypes>

namespace {

constexpr char TAG[] = "HttpApi";

constexpr char kSettingsPath[] = "/data/access.json";

/// For clients that come by neither USB nor the loopback.
enum AccessMode : uint8_t { AccessModeDisabled, AccessModeEnabled, AccessModeKey };
constexpr std::array<std::string_view, 3> kModeNames{"disabled", "enabled", "key"};

constexpr size_t kMinKeyLength = 4;
constexpr size_t kMaxKeyLength = 10;
constexpr size_t kDigestLength = 64;

enum HttpApiAccessMatchType : uint8_t { HttpApiAccessMatchTypeExact, HttpApiAccessMatchTypePrefix };

struct HttpApiAccess {
    std::string_view uri;
    HttpMethod method;
    HttpApiAccessMatchType match_type = HttpApiAccessMatchTypeExact;
};

/// Open to everybody.
constexpr HttpApiAccess api_access_allowlist[] = {
    {"version", HttpMethodGet},
    {"access", HttpMethodGet},
    {"transport", HttpMethodGet},
};

/// All that a JavaScript app may reach besides those.
constexpr HttpApiAccess js_apps_api_allowlist[] = {
    {"apps/settings", HttpMethodGet},
    {"display/brightness", HttpMethodGet | HttpMethodPost},
    {"display/draw", HttpMethodPost | HttpMethodDelete},
    {"audio/play", HttpMethodPost | HttpMethodDelete},
    {"kelmo", HttpMethodGet | HttpMethodPut, HttpApiAccessMatchTypePrefix},
    {"name", HttpMethodGet},
    {"audio/volume", HttpMethodGet | HttpMethodPost, HttpApiAccessMatchTypePrefix},
    {"time", HttpMethodGet, HttpApiAccessMatchTypePrefix},
    {"wifi/status", HttpMethodGet},
    {"status", HttpMethodGet},
    {"status/device", HttpMethodGet},
    {"status/firmware", HttpMethodGet},
    {"status/system", HttpMethodGet},
    {"status/power", HttpMethodGet},
};

bool validate_access_key(std::string_view text) {
    return text.size() >= kMinKeyLength && text.size() <= kMaxKeyLength &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string stored_form(std::string_view key) {
    return sha256_string_calc_buffer(key.data(), key.size());
}

struct AccessSettings {
    bool has_key() const {
        return validate_access_key(access_key) ||
               (access_key.size() == kDigestLength &&
                access_key.find_first_not_of("0123456789abcdef") == std::string::npos);
    }

    bool is_key(std::string_view credential) const {
        return validate_access_key(access_key) ? credential == access_key
                                               : stored_form(credential) == access_key;
    }

    bool save() const {
        JsonConfigPtr file{json_config_alloc()};
        if (json_config_open(file.get(), kSettingsPath) == JsonConfigStatusError) return false;
        if (has_key()) json_config_write_str(file.get(), "access_key", access_key.c_str());
        json_config_write_int(file.get(), "access_mode", access_mode);
        return json_config_free(file.release()) == JsonConfigStatusOk;
    }

    AccessMode access_mode = AccessModeDisabled;
    /// The key's digest; files of earlier releases hold the key itself.
    std::string access_key;
};

AccessSettings settings;
/// Of the clients whose credentials are checked although the owner does not vouch for them.
CredentialLockout lockout;

bool http_api_process_allowlist(const HttpRequest& request, std::span<const HttpApiAccess> rows) {
    return std::ranges::any_of(rows, [&](const HttpApiAccess& row) {
        if (!(request.method & row.method) || !request.path.starts_with(row.uri)) return false;
        const std::string_view rest = request.path.substr(row.uri.size());
        return rest.empty() || (row.match_type == HttpApiAccessMatchTypePrefix && rest[0] == '/');
    });
}

bool http_api_path_is_safe(const HttpRequest& request) {
    return request.decoded_uri().value_or("").find("..") == std::string::npos;
}

bool is_from_loopback(const HttpConnection& http) {
    const mg_addr& remote = http.raw().rem;
    return !remote.is_ip6 && remote.addr.ip4 == PP_HTONL(IPADDR_LOOPBACK);
}

/// "" for none, and nothing for one that cannot be valid.
std::optional<std::string> read_credential(const HttpRequest& request) {
    // A browser cannot give a WebSocket any headers.
    if (request.method == HttpMethodWebSocket) {
        if (!request.has_query("x-api-token")) return "";
        return request.query("x-api-token", kApiTokenLength);
    }
    const std::string_view credential = request.header("X-API-Token").value_or("");
    if (credential.size() > kApiTokenLength) return std::nullopt;
    return std::string{credential};
}

HttpApiAccessStatus check_credential(std::string_view credential, bool is_usb) {
    if (credential.empty()) {
        return is_usb ? HttpApiAccessStatusGrantedViaNetifAllowList : HttpApiAccessStatusDenied;
    }
    if (settings.is_key(credential)) return HttpApiAccessStatusGrantedViaUserPassword;
    const vesk::Record<ApiTokens> tokens{RECORD_API_TOKENS};
    return api_tokens_validate_and_record_usage(tokens.get(), credential)
               ? HttpApiAccessStatusGrantedViaToken
               : HttpApiAccessStatusDenied;
}

CredentialLockoutAddress address_of(const HttpConnection& http) {
    CredentialLockoutAddress address{};
    const mg_addr& remote = http.raw().rem;
    std::copy_n(remote.addr.ip, remote.is_ip6 ? address.size() : 4, address.begin());
    return address;
}

/// Wi-Fi is never given an IPv6 address.
std::string format_address(const mg_addr& address) {
    const uint8_t* ip = address.addr.ip;
    return address.is_ip6 ? "an IPv6 address"
                          : vesk::format("%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
}

/// A credential that may be a guess: it comes over Wi-Fi, where anybody may try one.
HttpApiAccessStatusEx check_guess(const HttpConnection& http, const std::string& credential) {
    const CredentialLockoutAddress address = address_of(http);
    const uint64_t now = mg_millis();
    if (const uint64_t wait_ms = lockout.remaining_ms(address, now)) {
        return {.status = HttpApiAccessStatusDenied, .retry_after_ms = wait_ms};
    }
    const HttpApiAccessStatus status = check_credential(credential, false);
    if (status & HttpApiAccessStatusGranted) {
        lockout.record_success(address);
    } else if (const auto delay_ms = lockout.record_failure(address, now)) {
        VESK_LOG_W(TAG,
                   "Too many wrong credentials from %s: refusing its credentials for %" PRIu64 " s",
                   format_address(http.raw().rem).c_str(), *delay_ms / 1000);
    }
    return {status, credential};
}

void http_api_access_set_callback(HttpConnection& http, const HttpRequest& request) {
    const auto mode =
        http_find_name<AccessMode>(kModeNames, request.query("mode", 10).value_or(""));
    if (!mode) return http.reply_bad_request();
    const auto key = request.query("key", kMaxKeyLength);
    if (key ? !validate_access_key(*key) : mode == AccessModeKey) return http.reply_bad_request();

    if (key) settings.access_key = stored_form(*key);
    settings.access_mode = *mode;
    // The change holds even so, but its owner must know that a restart will undo it.
    if (!settings.save()) return http.reply_error(508, "Failed to save access settings");
    http.reply_ok();
}

} // namespace

void http_api_access_init() {
    const JsonConfigPtr file{json_config_alloc()};
    if (json_config_open(file.get(), kSettingsPath) == JsonConfigStatusError) return;
    constexpr int kDefaultMode = AccessModeDisabled;
    int mode = kDefaultMode;
    json_config_read_int(file.get(), "access_mode", &mode, &kDefaultMode);
    json_config_read_str(file.get(), "access_key", &settings.access_key, nullptr);
    if (mode == AccessModeEnabled || (mode == AccessModeKey && settings.has_key())) {
        settings.access_mode = static_cast<AccessMode>(mode);
    }
}

HttpApiAccessStatusEx http_api_access_status(const HttpConnection& http,
                                             const HttpRequest& request) {
    if (!http_api_path_is_safe(request)) return {HttpApiAccessStatusDenied};
    if (request.method == HttpMethodOptions) return {HttpApiAccessStatusGranted};
    if (http_api_process_allowlist(request, api_access_allowlist)) {
        return {HttpApiAccessStatusGrantedViaEndpointAllowList};
    }
    if (http_api_is_request_from_js(request) &&
        !http_api_process_allowlist(request, js_apps_api_allowlist)) {
        return {HttpApiAccessStatusDenied};
    }
    if (is_from_loopback(http)) return {HttpApiAccessStatusGrantedViaNetifAllowList};

    const bool is_usb = is_connection_on_netif(http, NetworkNetifUsb);
    if (is_usb || settings.access_mode == AccessModeKey) {
        // One that is too long cannot be right, so it is no guess.
        const auto credential = read_credential(request);
        if (!credential) return {HttpApiAccessStatusDenied};
        if (!is_usb && !credential->empty()) return check_guess(http, *credential);
        return {check_credential(*credential, is_usb), *credential};
    }
    return {settings.access_mode == AccessModeEnabled ? HttpApiAccessStatusGrantedToAll
                                                      : HttpApiAccessStatusDenied};
}

bool http_api_is_request_from_js(const HttpRequest& request) {
    return text_equal_ignoring_case(request.header("X-kelmostrip-fetch").value_or(""), "js");
}

bool http_api_is_from_owner(const HttpConnection& http, const HttpRequest& request) {
    if (request.header(kWebServerProxyMarker)) return false;
    return is_from_loopback(http) || is_connection_on_netif(http, NetworkNetifUsb);
}

bool is_connection_on_netif(const HttpConnection& http, NetworkNetif which) {
    const mg_addr& local = http.raw().loc;
    const NetworkCoreLock lock;
    const netif* interface = network_find_netif(which);
    return !local.is_ip6 && interface && netif_ip4_addr(interface)->addr == local.addr.ip4;
}

void http_api_access_callback(HttpConnection& http, const HttpRequest& request) {
    if (request.method == HttpMethodGet) {
        http.reply_object(Json::object()
                              .set("mode", kModeNames[settings.access_mode])
                              .set("key_valid", settings.has_key()));
    } else if (request.method == HttpMethodPost) {
        http_api_access_set_callback(http, request);
    } else {
        http_reply_other_method(http, request, HttpMethodGet | HttpMethodPost);
    }
}
