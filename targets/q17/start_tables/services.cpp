/// What starts at boot, in this order.
#include "applications/services/api_tokens/api_tokens.h"
#include "applications/services/audio/audio.h"
#include "applications/services/back_display/back_display.h"
#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/canvas/canvas.h"
#include "applications/services/cli_intercom/cli_intercom.h"
#include "applications/services/cli_socket/cli_socket.h"
#include "applications/services/cli_u5/cli_u5.h"
#include "applications/services/desktop/desktop.h"
#include "applications/services/device_info/device_info.h"
#include "applications/services/discovery/discovery.h"
#include "applications/services/font_registry/font_registry.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/gui.h"
#include "applications/services/input/input.h"
#include "applications/services/intercom/intercom.h"
#include "applications/services/js_app_installer/js_app_installer.h"
#include "applications/services/js_runner/js_runner.h"
#include "applications/services/kelmo_timer/kelmo_timer.h"
#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/loader/loader.h"
#include "applications/services/log_storage/log_storage.h"
#include "applications/services/low_power/low_power.h"
#include "applications/services/matter/matter.h"
#include "applications/services/mqtt/mqtt.h"
#include "applications/services/mqtt_http_proxy/mqtt_http_proxy.h"
#include "applications/services/mqtt_streaming/mqtt_streaming.h"
#include "applications/services/network/network_startup.h"
#include "applications/services/power/power.h"
#include "applications/services/sl_info/sl_info.h"
#include "applications/services/state_publisher/state_publisher.h"
#include "applications/services/status_bar/status_bar.h"
#include "applications/services/status_lights/status_lights.h"
#include "applications/services/storage/storage_service.h"
#include "applications/services/supervisor/supervisor.h"
#include "applications/services/sysctl/sysctl.h"
#include "applications/services/time/time_service.h"
#include "applications/services/update_ui/update_ui.h"
#include "applications/services/updater/updater.h"
#include "applications/services/usb_network/usb_network.h"
#include "applications/services/web_server/web_server.h"
#include "applications/services/wifi/wifi.h"
#include "applications/system/apps_menu/apps_menu.h"
#include "lib/ble/ble.h"
#include "lib/ca_storage/ca_storage.h"
#include "lib/device_name/device_name.h"
#include "lib/korvel/korvel.h"
#include "lib/tls_crypto/tls_crypto.h"

namespace {

// clang-format off
constexpr std::initializer_list<KorvelInternalApplication> kServices{
    {cli_intercom_srv, "CliIntercomSrv", "cli_intercom", 2048},

    {log_storage_srv, "LogStorageSrv", "log_storage", 2048},

    {storage_srv, "StorageSrv", "storage", 8192},

    {usb_srv, "USBSrv", "usb_srv", 4096},

    {intercom_srv, "IntercomSrv", "intercom", 2048},

    {power_srv_app, "PowerSrv", "power_srv", 2048},

    {device_name_srv, "DeviceNameSrv", "device_name", 2048},

    {supervisor_start, "Supervisor", "supervisor", 4096},

    {input_srv, "InputSrv", "input", 1024},

    {canvas_service_start, "Canvas", "canvas", 2048},

    {back_display_srv, "BackDisplaySrv", "back_display", 4096},

    {front_display_srv, "FrontDisplaySrv", "front_display", 4096},

    {light_sensor_srv, "LightSensorSrv", "light_sensor", 1024},

    {brightness_control_srv, "BrightnessControl", "brightness_control", 1536},

    {audio_srv, "AudioSrv", "audio", 2048},

    {wifi_srv, "WifiSrv", "wifi", 4096},

    {loader_srv, "LoaderSrv", "loader", 2048},

    {status_lights_srv, "StatusLightsSrv", "status_lights", 1024},

    {ble_srv, "BleSrv", "ble", 2048},

    {time_srv, "TimeSrv", "time", 2048},

    {mqtt_srv, "MqttSrv", "mqtt", 8192},

    {discovery_srv, "DiscoverySrv", "discovery", 2048},

    {web_srv_start, "WebSrv", "web_server", 8192},

    {tls_crypto_srv, "TlsCryptoSrv", "tls_crypto", 3072},

    {state_publisher_srv, "StatePublisherSrv", "state_publisher", 16384},

    {kelmo_timer_srv, "KelmoTimer", "kelmo_timer", 2048},

    {gui_srv, "Gui", "gui", 8192},

    {status_bar_srv, "StatusBarSrv", "status_bar", 2048},

    {desktop_srv, "DesktopSrv", "desktop", 8192},

    {matter_srv, "MatterSrv", "matter", 4096},

    {mqtt_streaming_srv, "MqttStreamingSrv", "mqtt_streaming", 1536},

    {mqtt_http_proxy_srv, "MqttHttpProxySrv", "mqtt_http_proxy", 4096},

    {js_runner_srv, "JsRunnerSrv", "js_runner", 2048},

    {updater_srv, "UpdaterSvc", "updater", 4096},

    {low_power_srv, "LowPowerSrv", "low_power", 1024},

    {js_app_installer_app, "JsAppInstaller", "js_app_installer", 2048},
};

// Unlike the services above, a hook carries no strings, just a function and a number. The braces
// create a hidden array that lives as long as the list object it initialises. Because the list
// sits at namespace scope, that array is static, and the span below may point into it. Inside a
// function, as an ordinary local, the same list would leave the span dangling after the return.
constexpr std::initializer_list<KorvelInternalOnStartHook> kHooks{
    {apps_menu_on_system_start, 2048},

    {device_info_on_system_start, 1024},

    {sl_info_on_system_start, 1024},

    {cli_on_system_start, 512},

    {network_on_system_start, 512},

    {sysctl_on_system_start, 2048},

    {cli_socket_on_system_start, 1024},

    {font_registry_startup, 1024},

    {ca_storage_on_system_start, 1024},

    {api_tokens_start, 2048},

    {update_ui_startup, 1024},
};
// clang-format on

} // namespace

// A view of the rows above, not a copy: element 0 is cli_intercom_srv and the last is
// js_app_installer_app, so moving a row changes the position at which its service is started. The
// length is taken from the list, and no separate count has to follow when a row comes or goes.
// Being constinit, the span is filled in before any constructor runs, so code that executes early
// never sees it empty.
constinit const std::span<const KorvelInternalApplication> KORVEL_SERVICES{kServices};
// Built in the same way over the hooks, which are kept apart from the services because their rows
// have another type. The two spans share no index, and nothing in these tables states how the
// starts of one interleave with the starts of the other. As with the services, the definition is
// visible to other files only through an earlier extern declaration, since a const object at
// namespace scope has internal linkage by default.
constinit const std::span<const KorvelInternalOnStartHook> KORVEL_ON_SYSTEM_START{kHooks};
