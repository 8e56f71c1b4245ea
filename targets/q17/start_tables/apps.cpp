/// The apps that the loader can start.
#include "applications/debug/anim_test/anim_test_app.h"
#include "applications/debug/back_display_test/back_display_test_app.h"
#include "applications/debug/dummy/dummy_app.h"
#include "applications/debug/front_display_test/front_display_test_app.h"
#include "applications/debug/gui_test/gui_test_app.h"
#include "applications/debug/input_test/input_test_app.h"
#include "applications/debug/light_sensor_test/light_sensor_test_app.h"
#include "applications/main/kelmo/kelmo.h"
#include "applications/settings/about/about.h"
#include "applications/settings/account_settings/account_settings.h"
#include "applications/settings/ble_settings/ble_settings.h"
#include "applications/settings/brightness_settings/brightness_settings.h"
#include "applications/settings/debug_app_list/debug_app_list.h"
#include "applications/settings/firmware_settings/firmware_settings.h"
#include "applications/settings/matter_settings/matter_settings.h"
#include "applications/settings/sound_settings/sound_settings.h"
#include "applications/settings/system_settings/system_settings.h"
#include "applications/settings/time_settings/time_settings.h"
#include "applications/settings/wifi_settings/wifi_settings.h"
#include "applications/system/apps_menu/apps_menu.h"
#include "applications/system/message/message.h"
#include "applications/system/power_on/power_on.h"
#include "applications/system/settings_menu/settings_menu.h"
#include "applications/system/soft_off/soft_off.h"
#include "lib/js_app_launcher/js_app_launcher.h"
#include "lib/korvel/korvel.h"

namespace {

using Table = std::initializer_list<KorvelInternalApplication>;

// clang-format off
constexpr Table kApps{
    {kelmo_app, "Kelmo", "kelmo", 4096},
};

// A row fills KorvelInternalApplication by position: the entry function, two strings and a number.
// The strings differ in use of capitals and spaces, as in "Power On" and "power_on", so take care
// to keep their order in a new row.
constexpr Table kSystemApps{
    {power_on_app, "Power On", "power_on", 2048},
    {soft_off_app, "Software Power Off", "soft_off", 2048},
    {settings_app, "Settings menu", "settings_menu", 4096},
    {js_app_launcher_app, "JsAppLauncher", "js_app_launcher", 4096},
    {apps_menu_app, "AppsMenu", "apps_menu", 2048},
    {message_app, "Message", "message", 2048},
};

// The number is not the same for all rows: account settings has 8192, the others 4096. The list of
// debug apps is itself a row here, while the apps of kDebugApps are kept in a table of their own.
constexpr Table kSettingsApps{
    {ble_settings_entry, "Ble settings", "ble_settings", 4096},
    {wifi_settings_entry, "Wifi settings", "wifi_settings", 4096},
    {matter_settings_entry, "Matter settings", "matter_settings", 4096},
    {account_settings_entry, "Account settings", "account_settings", 8192},
    {sound_settings_entry, "Sound settings", "sound_settings", 4096},
    {brightness_settings_entry, "Brightness settings", "brightness_settings", 4096},
    {time_settings_entry, "Time settings", "time_settings", 4096},
    {firmware_settings_entry, "Firmware Settings", "firmware_settings", 4096},
    {system_settings_entry, "System Settings", "system_settings", 4096},
    {about_entry, "About", "about", 4096},
    {debug_app_list_entry, "Debug app list", "debug_app_list", 4096},
};

// A new app needs its header above and a row in one of these tables. No count has to be changed,
// because the spans below take their length from the lists.
constexpr Table kDebugApps{
    {anim_test_app, "AnimTest", "anim_test", 2048},
    {input_test_app, "Input Test", "input_test", 2048},
    {gui_test_app, "Gui Test", "gui_test", 4096},
    {light_sensor_test_app, "LightSensorTest", "light_sensor_test", 2048},
    {front_display_test_app, "FrontDisplayTest", "front_display_test", 2048},
    {back_display_test, "BackDisplayTest", "back_display_test", 4096},
    {dummy_app, "Dummy", "dummy", 2048},
};
// clang-format on

} // namespace

// A span holds only a pointer and a length. The rows lie in the array behind the constexpr list,
// which has static storage, so they stay valid for the whole run. With constinit the build fails
// if a span would need code at start-up, so even constructors that run before main can read it.
constinit const std::span<const KorvelInternalApplication> KORVEL_APPS{kApps};
// The length comes from the list: six rows above make a span of six.
constinit const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS{kSystemApps};
constinit const std::span<const KorvelInternalApplication> KORVEL_SETTINGS_APPS{kSettingsApps};
constinit const std::span<const KorvelInternalApplication> KORVEL_DEBUG_APPS{kDebugApps};

// Both the pointer and the characters are const, so the name is fixed when the firmware is built.
const char* const KORVEL_AUTORUN_APP_NAME = "";
