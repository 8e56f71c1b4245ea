/// The callers' side of the service.
#include "applications/services/power/power.h"
#include "applications/services/wifi/wifi_i.h"

#include <algorithm>

namespace {

constexpr char TAG[] = "WifiApi";

constexpr VeskWait kQueueTimeoutMs = 5000;
constexpr VeskWait kShutdownTimeoutMs = 2000;
/// Beyond the service's own limits, for a service thread that is late to notice them.
constexpr VeskWait kAnswerMarginMs = 1000;

bool submit(Wifi* wifi, WifiMessage message, WifiReply& reply) {
    vesk_check(wifi);
    message.reply = reply.share();
    if (wifi->api_queue.put(message, kQueueTimeoutMs)) return true;
    reply.take_back();
    VESK_LOG_E(TAG, "Request timed out");
    return false;
}

/// The outcome, or Timeout if the service is still busy with it when it should long have ended.
WifiOutcome call(Wifi* wifi, const WifiMessage& message, VeskWait timeout = VeskWaitForever) {
    WifiReply reply;
    if (!submit(wifi, message, reply)) return {WifiStatusTimeout};
    // The service's own next request, such as joining the saved network, may go first.
    if (timeout == VeskWaitForever) {
        timeout = wifi_request_time_limit_ms(WifiRequestTypeConnect) +
                  wifi_request_time_limit_ms(message.request_type) + kAnswerMarginMs;
    }
    if (std::optional<WifiOutcome> outcome = reply.wait(timeout)) return *outcome;
    VESK_LOG_W(TAG, "No answer to request type: %d", message.request_type);
    return {WifiStatusTimeout};
}

} // namespace

VeskState* wifi_get_state(Wifi* wifi) {
    vesk_check(wifi);
    return wifi->state.handle();
}

WifiStatus wifi_get_info(Wifi* wifi, WifiInfo* info) {
    vesk_check(wifi && info);
    *info = wifi->state.get();
    return WifiStatusOk;
}

WifiStatus wifi_scan(Wifi* wifi, WifiScanResult* results, uint8_t* count, uint8_t max_count) {
    vesk_check(results && count && max_count > 0);
    const WifiOutcome outcome =
        call(wifi, {.request_type = WifiRequestTypeScan, .scan_max_count = max_count});
    if (outcome.status == WifiStatusOk) {
        *count = std::min(outcome.count, max_count);
        std::copy_n(outcome.networks.begin(), *count, results);
    }
    return outcome.status;
}

WifiStatus wifi_connect(Wifi* wifi, const WifiCredentials* credentials,
                        const WifiIpConfig* ip_config) {
    vesk_check(credentials && ip_config);
    WifiSettings network{*credentials, *ip_config};
    network.credentials.ssid[kWifiSsidMaxLength] = '\0';
    network.credentials.passphrase[kWifiPassphraseMaxLength] = '\0';
    return call(wifi, {.request_type = WifiRequestTypeConnect, .connect_message = network}).status;
}

WifiStatus wifi_disconnect(Wifi* wifi) {
    return call(wifi, {.request_type = WifiRequestTypeDisconnect}).status;
}

WifiStatus wifi_forget(Wifi* wifi) {
    return call(wifi, {.request_type = WifiRequestTypeForget}).status;
}

vesk::Subscription wifi_power_init(Wifi* wifi) {
    // A co-processor that sits in its boot loader never answers, and must not hold up the restart.
    const auto on_event = [wifi](const PowerEvent& event) {
        if (event.type != PowerEventShutdown) return;
        // Without a network there is nothing to leave, and asking would only be refused.
        const WifiState state = wifi->state.get().state;
        if (state == WifiStateUnknown || state == WifiStateDisconnected) return;
        call(wifi, {.request_type = WifiRequestTypeDisconnect}, kShutdownTimeoutMs);
    };
    const vesk::Record<Power> power{"power"};
    return vesk::subscribe<PowerEvent>(power_get_pubsub(power.get()), on_event);
}
