/// The views of the Wi-Fi settings. All need the GUI lock.
#pragma once

#include "applications/app_frame/views.h"
#include "applications/settings/settings_frame/view_parts.h"

inline constexpr StatusIcon kWifiGrayIcon{
    "/ext/apps_assets/wifi_settings/images/wifi_front_gray_8x8.image",
    "/ext/apps_assets/wifi_settings/images/wifi_back_11x11.image"};
inline constexpr StatusIcon kWifiErrorIcon{
    "/ext/apps_assets/wifi_settings/images/wifi_front_error_8x8.image",
    "/ext/apps_assets/wifi_settings/images/wifi_back_error_11x11.image"};
inline constexpr StatusIcon kWifiOkIcon{
    "/ext/apps_assets/wifi_settings/images/wifi_front_ok_8x8.image",
    "/ext/apps_assets/wifi_settings/images/wifi_back_ok_11x11.image"};

/// "Connected" or "Offline", over the network's name.
using WifiStateView = StateCard;

WifiStateView* wifi_state_view_front_alloc(Widget* parent);
WifiStateView* wifi_state_view_back_alloc(Widget* parent);
void wifi_state_view_set_state(WifiStateView* view, bool is_connected, std::string_view ssid);

/// The device's address.
struct WifiInfoView : Widget {
    using Widget::Widget;

    Label* address_label = nullptr;
};

WifiInfoView* wifi_info_view_front_alloc(Widget* parent);
WifiInfoView* wifi_info_view_back_alloc(Widget* parent);
void wifi_info_view_set_address(WifiInfoView* view, bool is_connected, std::string_view address);

/// For the whole back display: how to set Wi-Fi up, with a QR code of the help page.
Widget* wifi_not_connected_view_alloc(Widget* parent);
