/// The frames of the control channel. Pure.
#pragma once

#include "applications/services/wifi/wifi.h"
#include "lib/bytes/bytes.h"

enum WifiRequestType : uint8_t {
    WifiRequestTypeInit,
    WifiRequestTypeScan,
    WifiRequestTypeConnect,
    WifiRequestTypeDisconnect,
    WifiRequestTypeBackendInfo, ///< A report that nobody asked for.
    WifiRequestTypeForget,      ///< Never sent.
    WifiRequestTypeDeinit,      ///< Never sent.
};

enum WifiLinkState : uint8_t {
    WifiLinkStateGivenUp,
    WifiLinkStateAssociated,
    WifiLinkStateLost, ///< The co-processor is trying to get it back.
};

struct WifiBackendInfo {
    WifiLinkState link_state = WifiLinkStateGivenUp;
    WifiMacAddress bssid{};
    int32_t rssi = 0;
    uint16_t channel = 0;
};

using WifiRequest = std::array<uint8_t, 100>;

WifiRequest wifi_request_encode(WifiRequestType type, const WifiCredentials& credentials);

/// Which of the body's readers applies depends on `type`.
struct WifiResponse {
    WifiRequestType type() const { return static_cast<WifiRequestType>(frame[0]); }
    WifiStatus status() const;

    WifiMacAddress mac_address() const;
    WifiBackendInfo backend_info() const;
    /// Fills as many of `results` as there are networks, and returns that number.
    uint8_t scan_results(std::span<WifiScanResult> results) const;

    std::array<uint8_t, 1016> frame;
};
