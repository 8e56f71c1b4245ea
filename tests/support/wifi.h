/// Wi-Fi for firmware unit tests. The test must link the modules `device_name`, `wifi` and
/// `network_service`.
#pragma once

#include "applications/services/device_info/device_info.h"
#include "applications/services/mqtt/mqtt.h"
#include "applications/services/network/network_startup.h"
#include "applications/services/power/power.h"
#include "applications/services/usb_network/usb_network.h"
#include "applications/services/wifi/wifi.h"
#include "lib/device_name/device_name.h"
#include "tests/support/card.h"
#include "tests/support/link.h"

namespace test {

inline constexpr WifiCredentials kLabNetwork{"KelmoLab", "kelmolab", WifiSecurityModeWpa2};
inline constexpr WifiIpConfig kDhcp{.mgmt = WifiIpManagementDynamic};

inline WifiInfo wifi_info(Wifi* wifi) {
    return vesk::value_of<WifiInfo>(wifi_get_state(wifi));
}

/// Starts the service and whichever of those that it waits for are not running yet.
inline Wifi* launch_wifi() {
    start_storage();
    if (!vesk_record_exists("intercom")) start_link();
    if (!vesk_record_exists("network")) network_on_system_start();
    if (!vesk_record_exists("power")) start_service(power_srv_app, "power_srv");
    if (!vesk_record_exists("device_info")) device_info_on_system_start();
    if (!vesk_record_exists("mqtt")) start_service(mqtt_srv, "mqtt");
    if (!vesk_record_exists("device_name")) start_service(device_name_srv, "device_name");
    if (!vesk_record_exists("usb_network")) start_service(usb_srv, "usb_srv");
    start_service(wifi_srv, "wifi");
    return vesk::Record<Wifi>{"wifi"}.get();
}

/// Also waits until it takes requests.
inline Wifi* start_wifi() {
    Wifi* const wifi = launch_wifi();
    wait_until([&] { return wifi_info(wifi).state != WifiStateUnknown; });
    return wifi;
}

inline WifiStatus join_wifi(Wifi* wifi) {
    return wifi_connect(wifi, &kLabNetwork, &kDhcp);
}

} // namespace test
