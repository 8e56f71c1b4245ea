/// The app's view of the Wi-Fi service. Only `wifi_model_forget` waits for it.
#pragma once

#include "applications/services/wifi/wifi.h"

enum WifiModelState : uint8_t {
    WifiModelStateNotConfigured,
    WifiModelStateDisconnected, ///< There is a network, but it is not joined just now.
    WifiModelStateConnected,
};

/// Runs on the Wi-Fi thread.
using WifiModelStateCallback = std::function<void()>;

struct WifiModel {
    vesk::Record<Wifi> wifi{"wifi"};
    vesk::Subscription state_sub{};
};

void wifi_model_set_state_callback(WifiModel& model, const WifiModelStateCallback& callback);

WifiModelState wifi_model_get_state(const WifiModel& model);
std::string wifi_model_get_ssid(const WifiModel& model);
std::string wifi_model_get_ip(const WifiModel& model);
/// Leaves the network and drops it.
void wifi_model_forget(const WifiModel& model);
