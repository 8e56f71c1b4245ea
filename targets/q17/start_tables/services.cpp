/// What starts at boot, in this order.
#include "applications/services/storage/storage_service.h"
#include "lib/korvel/korvel.h"

namespace {

// clang-format off
constexpr std::initializer_list<KorvelInternalApplication> kServices{
    // cli_intercom

    // log_storage

    {storage_srv, "StorageSrv", "storage", 8192},

    // usb_srv

    // intercom

    // power_srv

    // device_name

    // supervisor

    // input

    // canvas

    // back_display

    // front_display

    // light_sensor

    // brightness_control

    // audio

    // wifi

    // loader

    // status_lights

    // ble

    // time

    // mqtt

    // discovery

    // web_server

    // tls_crypto

    // state_publisher

    // kelmo_timer

    // gui

    // status_bar

    // desktop

    // matter

    // mqtt_streaming

    // mqtt_http_proxy

    // js_runner

    // updater

    // low_power

    // js_app_installer
};

constexpr std::initializer_list<KorvelInternalOnStartHook> kHooks{
    // apps_menu

    // device_info

    // sl_info

    // cli

    // network

    // sysctl

    // cli_socket

    // font_registry

    // ca_storage

    // api_tokens

    // update_ui
};
// clang-format on

} // namespace

constinit const std::span<const KorvelInternalApplication> KORVEL_SERVICES{kServices};
constinit const std::span<const KorvelInternalOnStartHook> KORVEL_ON_SYSTEM_START{kHooks};
