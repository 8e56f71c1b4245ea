/// A scan or an attempt to connect blocks the whole server until it has ended, or until the Wi-Fi
/// service gives up on it.

#include "applications/services/web_server/http_api/http_api.h"
#include "applications/services/wifi/wifi.h"
#include "lib/toolbox/text.h"

#include <mongoose.h>

#include <algorithm>

namespace {

constexpr char TAG[] = "HttpWiFi";

constexpr uint8_t kMaxNetworks = 20;
constexpr size_t kMaxSsidLength = 33;
constexpr size_t kMaxPasswordLength = 63;

struct ApiWifiResponseData {
    int code;
    const char* message;
};

constexpr ApiWifiResponseData wifi_response_data[WifiStatusMax] = {
    {200, "OK"},
    {503, "Generic error"},
    {503, "Command timed out"}, // The co-processor or the service did not answer in time.
    {400, "Already connected"},
    {400, "Already disconnected"},
    {400, "Scan not possible when connected"},
    {400, "Access point not found"},
    {400, "Authentication failed"},
    {400, "DHCP error"},
};

constexpr std::string_view security_modes[WifiSecurityModeMax] = {
    "Open", "WPA", "WPA2", "WEP", "WPA/WPA2", "WPA3", "WPA2/WPA3", "Unsupported"};
constexpr std::string_view wifi_state[WifiStateMax] = {
    "unknown", "disconnected", "connected", "connecting", "disconnecting", "reconnecting"};
constexpr std::string_view wifi_ip_method[] = {"static", "dhcp"};
constexpr std::string_view wifi_ip_type[] = {"ipv4", "ipv6"};

std::string_view security_name(WifiSecurityMode mode) {
    return mode < WifiSecurityModeMax ? security_modes[mode] : "Unknown";
}

void reply_status(HttpConnection& http, WifiStatus status) {
    if (status == WifiStatusOk) return http.reply_ok();
    if (status >= WifiStatusMax) {
        VESK_LOG_W(TAG, "Unknown wifi status: %d, return generic error", status);
        status = WifiStatusError;
    }
    http.reply_error(wifi_response_data[status].code, wifi_response_data[status].message);
}

// The parsers return what is wrong, or "".

std::string missing(const char* key) {
    return vesk::format("Key %s is missing", key);
}

std::string parse_credentials(JsonView body, WifiCredentials& credentials) {
    const auto ssid = body.exact("ssid").as_string();
    if (!ssid) return missing("ssid");
    if (ssid->empty()) return "ssid must not be empty";
    const auto password = body.exact("password").as_string();
    if (!password) return missing("password");
    const auto security = body.exact("security").as_string();
    if (!security) return missing("security");
    const auto mode = http_find_name<WifiSecurityMode>(security_modes, *security);
    if (!mode || mode == WifiSecurityModeUnsupported) {
        return vesk::format("%s is not valid security mode", security->data());
    }

    text_copy(credentials.ssid, ssid->substr(0, kMaxSsidLength));
    text_copy(credentials.passphrase, password->substr(0, kMaxPasswordLength));
    credentials.security_mode = *mode;
    return "";
}

std::string parse_address(JsonView object, const char* key, WifiIpv4& address) {
    const auto text = object.exact(key).as_string();
    if (!text) return missing(key);
    mg_addr parsed{};
    if (!mg_aton(mg_str_n(text->data(), text->size()), &parsed)) {
        return vesk::format("Unable to parse %s as a valid ip", text->data());
    }
    if (parsed.is_ip6) return vesk::format("Address %s is not IPv4", text->data());
    std::copy_n(parsed.addr.ip, address.size(), address.begin());
    return "";
}

std::string parse_ip_config(JsonView object, WifiIpConfig& config) {
    if (!object) return "ip_config is missing";
    const auto name = object.exact("ip_method").as_string();
    if (!name) return missing("ip_method");
    const auto method = http_find_name<WifiIpManagement>(wifi_ip_method, *name);
    if (!method) return vesk::format("%s is not valid ip_method", name->data());
    config.mgmt = *method;
    if (config.mgmt == WifiIpManagementDynamic) return "";

    std::string error = parse_address(object, "address", config.ip4.address);
    if (error.empty()) error = parse_address(object, "mask", config.ip4.mask);
    if (error.empty()) error = parse_address(object, "gateway", config.ip4.gateway);
    return error;
}

void api_wifi_get_networks_callback(HttpConnection& http, const HttpRequest&, Wifi* wifi) {
    std::array<WifiScanResult, kMaxNetworks> results;
    uint8_t count = 0;
    const WifiStatus status = wifi_scan(wifi, results.data(), &count, kMaxNetworks);
    if (status != WifiStatusOk) return reply_status(http, status);

    Json networks = Json::array();
    for (const WifiScanResult& result : std::span{results}.first(count)) {
        networks.push(Json::object()
                          .set("ssid", result.ssid)
                          .set("security", security_name(result.security_mode))
                          .set("rssi", -result.rssi));
    }
    http.reply_json(
        Json::object().set("count", count).set("networks", std::move(networks)).print_formatted());
}

void api_wifi_connect_callback(HttpConnection& http, const HttpRequest& request, Wifi* wifi) {
    const Json body = request.json();
    WifiCredentials credentials;
    WifiIpConfig ip_config;
    std::string error = parse_credentials(body, credentials);
    if (error.empty()) error = parse_ip_config(body.exact("ip_config"), ip_config);
    if (!error.empty()) return http.reply_error(400, error);
    reply_status(http, wifi_connect(wifi, &credentials, &ip_config));
}

void api_wifi_disconnect_callback(HttpConnection& http, const HttpRequest&, Wifi* wifi) {
    const WifiStatus status = wifi_disconnect(wifi);
    reply_status(http, status == WifiStatusOk ? wifi_forget(wifi) : status);
}

Json describe(const WifiIpConfig& config) {
    return Json::object()
        .set("ip_method", wifi_ip_method[config.mgmt])
        .set("ip_type", wifi_ip_type[config.type])
        .set("address", config.type == WifiIpTypeV4 ? wifi_format_ipv4(config.ip4.address)
                                                    : wifi_format_ipv6(config.ip6.global));
}

void api_wifi_get_status_callback(HttpConnection& http, const HttpRequest&, Wifi* wifi) {
    WifiInfo info;
    const WifiStatus status = wifi_get_info(wifi, &info);
    if (status != WifiStatusOk) return reply_status(http, status);

    Json body = Json::object().set("state", wifi_state[info.state]);
    if (info.state == WifiStateConnected) {
        body.set("ssid", info.ssid)
            .set("security", security_name(info.security_mode))
            .set("bssid", wifi_format_bssid(info.bssid))
            .set("channel", info.channel)
            .set("rssi", info.rssi)
            .set("ip_config", describe(info.ip_config));
    }
    http.reply_json(body.print_formatted());
}

template <void (*route)(HttpConnection&, const HttpRequest&, Wifi*)>
void with_wifi(HttpConnection& http, const HttpRequest& request) {
    const vesk::Record<Wifi> wifi{"wifi", 0};
    if (!wifi) return http.reply_error(503, "WiFi service not available");
    route(http, request, wifi.get());
}

constexpr HttpHandler kRoutes[] = {
    {"networks", HttpMethodGet, with_wifi<api_wifi_get_networks_callback>},
    {"connect", HttpMethodPost, with_wifi<api_wifi_connect_callback>},
    {"disconnect", HttpMethodPost, with_wifi<api_wifi_disconnect_callback>},
    {"status", HttpMethodGet, with_wifi<api_wifi_get_status_callback>},
};

} // namespace

constinit const HttpRoutes handlers_wifi{kRoutes};
