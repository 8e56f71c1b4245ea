/// The callers' side of the service.
#include "applications/services/power/power.h"
#include "applications/services/wifi/wifi_i.h"

namespace {

constexpr char TAG[] = "WifiApi";

constexpr VeskWait kQueueTimeoutMs = 5000;
constexpr VeskWait kShutdownTimeoutMs = 2000;

bool submit(Wifi* wifi, WifiMessage message, WifiReply* reply) {
    vesk_check(wifi);
    message.reply = reply;
    const bool is_queued = wifi->api_queue.put(message, kQueueTimeoutMs);
    if (!is_queued) VESK_LOG_E(TAG, "Request timed out");
    return is_queued;
}

WifiStatus call(Wifi* wifi, const WifiMessage& message) {
    WifiReply reply;
    if (!submit(wifi, message, &reply)) return WifiStatusTimeout;
    reply.lock.wait();
    return reply.status;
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
    return call(
        wifi, {.request_type = WifiRequestTypeScan, .scan_message = {{results, max_count}, count}});
}

WifiStatus wifi_connect(Wifi* wifi, const WifiCredentials* credentials,
                        const WifiIpConfig* ip_config) {
    vesk_check(credentials && ip_config);
    WifiSettings network{*credentials, *ip_config};
    network.credentials.ssid[kWifiSsidMaxLength] = '\0';
    network.credentials.passphrase[kWifiPassphraseMaxLength] = '\0';
    return call(wifi, {.request_type = WifiRequestTypeConnect, .connect_message = network});
}

WifiStatus wifi_disconnect(Wifi* wifi) {
    return call(wifi, {.request_type = WifiRequestTypeDisconnect});
}

WifiStatus wifi_forget(Wifi* wifi) {
    return call(wifi, {.request_type = WifiRequestTypeForget});
}

vesk::Subscription wifi_power_init(Wifi* wifi) {
    // A co-processor that sits in its boot loader never answers, and must not hold up the restart.
    // So the wait is bounded, and the reply outlives it.
    const auto on_event = [wifi, reply = std::make_shared<WifiReply>()](const PowerEvent& event) {
        if (event.type != PowerEventShutdown) return;
        // Without a network there is nothing to leave, and asking would only be refused.
        const WifiState state = wifi->state.get().state;
        if (state == WifiStateUnknown || state == WifiStateDisconnected) return;
        if (submit(wifi, {.request_type = WifiRequestTypeDisconnect}, reply.get())) {
            reply->lock.wait(kShutdownTimeoutMs);
        }
    };
    const vesk::Record<Power> power{"power"};
    return vesk::subscribe<PowerEvent>(power_get_pubsub(power.get()), on_event);
}
