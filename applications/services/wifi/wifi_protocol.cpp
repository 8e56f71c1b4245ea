#include "applications/services/wifi/wifi_protocol.h"

#include "lib/toolbox/text.h"

#include <algorithm>

namespace {

constexpr size_t kBodyOffset = 4;
constexpr size_t kScanCountOffset = 1012;

ByteReader body_of(const WifiResponse& response) {
    return ByteReader{ByteView{response.frame}.subspan(kBodyOffset)};
}

} // namespace

WifiRequest wifi_request_encode(WifiRequestType type, const WifiCredentials& credentials) {
    WifiRequest request;
    ByteWriter{request}
        .u8(type)
        .text(credentials.ssid, kWifiSsidMaxLength)
        .text(credentials.passphrase, kWifiPassphraseMaxLength)
        .u8(credentials.security_mode);
    return request;
}

WifiStatus WifiResponse::status() const {
    return frame[1] < WifiStatusMax ? static_cast<WifiStatus>(frame[1]) : WifiStatusError;
}

WifiMacAddress WifiResponse::mac_address() const {
    WifiMacAddress address;
    body_of(*this).read(address);
    return address;
}

WifiBackendInfo WifiResponse::backend_info() const {
    ByteReader body = body_of(*this);
    WifiBackendInfo info;
    info.link_state = static_cast<WifiLinkState>(body.u8());
    body.read(info.bssid);
    body.skip(1);
    info.rssi = body.i32();
    info.channel = body.u16();
    return info;
}

uint8_t WifiResponse::scan_results(std::span<WifiScanResult> results) const {
    const auto count =
        std::min<size_t>({frame[kScanCountOffset], kWifiScanMaxCount, results.size()});
    ByteReader body = body_of(*this);
    for (WifiScanResult& result : results.first(count)) {
        text_copy(result.ssid, body.text(kWifiSsidMaxLength));
        result.security_mode =
            std::min(static_cast<WifiSecurityMode>(body.u8()), WifiSecurityModeUnsupported);
        result.rssi = body.u8();
    }
    return static_cast<uint8_t>(count);
}
