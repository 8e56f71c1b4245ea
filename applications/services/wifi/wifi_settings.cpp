#include "applications/services/wifi/wifi_settings.h"

#include "lib/network/ipv4_text.h"
#include "lib/secret/secret.h"
#include "lib/setting_provider/settings_file.h"
#include "lib/toolbox/text.h"

namespace {

constexpr char TAG[] = "WifiSettings";

constexpr const char* kSecurityNames[WifiSecurityModeMax] = {
    "open", "wpa", "wpa2", "wep", "wpa_wpa2_mixed", "wpa3", "wpa3_transition", "unsupported"};
constexpr const char* kManagementNames[] = {"static", "dhcp"};
constexpr const char* kTypeNames[] = {"v4", "v6"};

/// As in the file, where the passphrase is sealed and so longer than its field.
struct StoredCredentials {
    std::string ssid;
    std::string passphrase;
    WifiSecurityMode security_mode = WifiSecurityModeOpen;
};

struct Stored {
    StoredCredentials credentials;
    WifiIpConfig ip_config;
};

Setting<WifiIpv4Settings> ipv4(const char* name, WifiIpv4 WifiIpv4Settings::*member) {
    return setting::custom(name, member, {}, ipv4_to_text, ipv4_from_text);
}

Setting<WifiIpv6Settings> ipv6(const char* name, WifiIpv6 WifiIpv6Settings::*member) {
    const auto write = [](const WifiIpv6&, std::string* text) {
        *text = "not implemented";
        return true;
    };
    return setting::custom(name, member, {}, write, [](const char*, WifiIpv6*) { return true; });
}

SettingsFile<Stored> settings_file() {
    using namespace setting;
    const Setting<Stored> credentials =
        group("credentials", &Stored::credentials,
              {
                  string("ssid", &StoredCredentials::ssid, "", kWifiSsidMaxLength),
                  secret(string("passphrase", &StoredCredentials::passphrase, "",
                                secret_protected_length(kWifiPassphraseMaxLength))),
                  enumeration("security", &StoredCredentials::security_mode, WifiSecurityModeOpen,
                              kSecurityNames),
              });
    const Setting<Stored> ip_config =
        group("ip_config", &Stored::ip_config,
              {
                  enumeration("management", &WifiIpConfig::mgmt, WifiIpManagementDynamic,
                              kManagementNames),
                  enumeration("type", &WifiIpConfig::type, WifiIpTypeV4, kTypeNames),
                  group("ipv4", &WifiIpConfig::ip4,
                        {ipv4("address", &WifiIpv4Settings::address),
                         ipv4("mask", &WifiIpv4Settings::mask),
                         ipv4("gateway", &WifiIpv4Settings::gateway)}),
                  group("ipv6", &WifiIpConfig::ip6,
                        {ipv6("local", &WifiIpv6Settings::local),
                         ipv6("global", &WifiIpv6Settings::global),
                         ipv6("gateway", &WifiIpv6Settings::gateway)}),
              });
    return {"/data/settings.json", 1, {credentials, ip_config}};
}

} // namespace

WifiSettings wifi_settings_load() {
    const auto [stored, ip_config] = settings_file().load();
    WifiSettings settings{.credentials = {.security_mode = stored.security_mode},
                          .ip_config = ip_config};
    const std::optional<std::string> passphrase = secret_unprotect(stored.passphrase);
    if (!passphrase || !text_copy(settings.credentials.passphrase, *passphrase)) {
        VESK_LOG_E(TAG, "The saved passphrase is damaged, or another device's");
        return {};
    }
    text_copy(settings.credentials.ssid, stored.ssid);
    return settings;
}

bool wifi_settings_save(const WifiSettings& settings) {
    const WifiCredentials& credentials = settings.credentials;
    return settings_file().save(
        {{credentials.ssid, secret_protect(credentials.passphrase), credentials.security_mode},
         settings.ip_config});
}

bool wifi_settings_reset() {
    return settings_file().reset();
}
