/// The co-processor's radio as the network interface "WL" (record "wifi").
///
/// The network that was joined last is saved, and joined again at every start. The requests may
/// come from any thread but a subscriber of the state. They are served one at a time and block
/// until they are done. Each has a bound: one that cannot begin within 5 s, that the co-processor
/// leaves unanswered, or that the service has not finished within its time limit returns
/// `WifiStatusTimeout`.
#pragma once

#include "lib/vesk/vesk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

/// In memory both texts have a terminator on top of these.
inline constexpr size_t kWifiSsidMaxLength = 34;
inline constexpr size_t kWifiPassphraseMaxLength = 64;
/// The most networks that one scan reports.
inline constexpr uint8_t kWifiScanMaxCount = 28;

enum WifiState : uint8_t {
    WifiStateUnknown, ///< The link to the co-processor is not up yet, or has failed.
    WifiStateDisconnected,
    WifiStateConnected,
    WifiStateConnecting,
    WifiStateDisconnecting,
    WifiStateReconnecting,
    WifiStateMax,
};

enum WifiStatus : uint8_t {
    WifiStatusOk,
    WifiStatusError,
    WifiStatusTimeout,
    WifiStatusAlreadyConnected,
    WifiStatusAlreadyDisconnected,
    WifiStatusScanNotPossible,
    WifiStatusAccessPointNotFound,
    WifiStatusAuthenticationFailed,
    WifiStatusConfigurationFailed,
    WifiStatusMax, ///< Never returned.
};

enum WifiSecurityMode : uint8_t {
    WifiSecurityModeOpen,
    WifiSecurityModeWpa,
    WifiSecurityModeWpa2,
    WifiSecurityModeWep,
    WifiSecurityModeWpaWpa2Mixed,
    WifiSecurityModeWpa3,
    WifiSecurityModeWpa3Transition,
    WifiSecurityModeUnsupported,
    WifiSecurityModeMax, ///< Never reported.
};

enum WifiIpManagement : uint8_t { WifiIpManagementStatic, WifiIpManagementDynamic };
enum WifiIpType : uint8_t { WifiIpTypeV4, WifiIpTypeV6 };

/// Fill the texts with `text_copy`.
struct WifiCredentials {
    char ssid[kWifiSsidMaxLength + 1] = {};
    char passphrase[kWifiPassphraseMaxLength + 1] = {};
    WifiSecurityMode security_mode = WifiSecurityModeOpen;
};

using WifiMacAddress = std::array<uint8_t, 6>;
/// Both in network order. `ipv4_from_text` of "lib/network/ipv4_text.h" reads a `WifiIpv4`.
using WifiIpv4 = std::array<uint8_t, 4>;
using WifiIpv6 = std::array<uint8_t, 16>;

struct WifiIpv4Settings {
    WifiIpv4 address{};
    WifiIpv4 gateway{};
    WifiIpv4 mask{};
    WifiIpv4 dns{};
};

struct WifiIpv6Settings {
    WifiIpv6 local{};
    WifiIpv6 global{};
    WifiIpv6 gateway{};
};

/// Only IPv4 is put on the interface.
struct WifiIpConfig {
    WifiIpManagement mgmt = WifiIpManagementStatic;
    WifiIpType type = WifiIpTypeV4;
    WifiIpv4Settings ip4;
    WifiIpv6Settings ip6;
};

struct WifiInfo {
    char ssid[kWifiSsidMaxLength + 1] = {};
    WifiMacAddress bssid{};
    int32_t rssi = 0; ///< dBm.
    uint16_t channel = 0;
    WifiSecurityMode security_mode = WifiSecurityModeOpen;
    WifiIpConfig ip_config;
    WifiState state = WifiStateUnknown;
};

struct WifiScanResult {
    char ssid[kWifiSsidMaxLength + 1] = {};
    WifiSecurityMode security_mode = WifiSecurityModeOpen;
    uint8_t rssi = 0; ///< The level is minus this many dBm.
};

struct Wifi;

int32_t wifi_srv(void* context);

/// State of one `WifiInfo`. Subscribers run on the service's thread, without the core lock, and
/// also hear of each signal report: compare `state` with the one before.
VeskState* wifi_get_state(Wifi* wifi);

/// Never waits for the service, and always succeeds.
WifiStatus wifi_get_info(Wifi* wifi, WifiInfo* info);

/// Only while disconnected. `max_count` is at least 1.
WifiStatus wifi_scan(Wifi* wifi, WifiScanResult* results, uint8_t* count, uint8_t max_count);

/// Only while disconnected. Waits up to 30 s for DHCP, and saves the network on success.
WifiStatus wifi_connect(Wifi* wifi, const WifiCredentials* credentials,
                        const WifiIpConfig* ip_config);

/// The network stays saved.
WifiStatus wifi_disconnect(Wifi* wifi);

/// Drops the saved network. Only while disconnected.
WifiStatus wifi_forget(Wifi* wifi);

/// "02:4B:4C:17:00:01", "192.168.1.2" and "fe80::1". Pure.
std::string wifi_format_bssid(const WifiMacAddress& bssid);
std::string wifi_format_ipv4(const WifiIpv4& address);
std::string wifi_format_ipv6(const WifiIpv6& address);
