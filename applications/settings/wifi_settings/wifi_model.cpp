/*
 * Reduces the Wi-Fi service's state to what the app shows; each getter takes a fresh snapshot, so
 * two calls in a row may describe different moments.
 */
#include "applications/settings/wifi_settings/wifi_model.h"

namespace {

WifiInfo current_info(const WifiModel& model) {
    WifiInfo info;
    wifi_get_info(model.wifi.get(), &info);
    return info;
}

} // namespace

void wifi_model_set_state_callback(WifiModel& model, const WifiModelStateCallback& callback) {
    // Only later changes are reported, so the caller reads the starting state itself.
    model.state_sub = vesk::observe<WifiInfo>(
        wifi_get_state(model.wifi.get()), [callback](const WifiInfo&) { callback(); },
        vesk::Observe::ChangesOnly);
}

WifiModelState wifi_model_get_state(const WifiModel& model) {
    // The names shift here: the service's disconnected state counts as not configured, and
    // whatever is neither that nor connected counts as a network that is not joined.
    switch (current_info(model).state) {
    case WifiStateDisconnected: return WifiModelStateNotConfigured;
    case WifiStateConnected: return WifiModelStateConnected;
    default: return WifiModelStateDisconnected;
    }
}

std::string wifi_model_get_ssid(const WifiModel& model) {
    return current_info(model).ssid;
}

std::string wifi_model_get_ip(const WifiModel& model) {
    const WifiIpConfig config = current_info(model).ip_config;
    return config.type == WifiIpTypeV4 ? wifi_format_ipv4(config.ip4.address) : "IP v6";
}

void wifi_model_forget(const WifiModel& model) {
    wifi_disconnect(model.wifi.get());
    wifi_forget(model.wifi.get());
}
