/// The apps that the loader can start.
#include "applications/main/kelmo/kelmo.h"
#include "applications/system/apps_menu/apps_menu.h"
#include "applications/system/js_app_launcher/js_app_launcher.h"
#include "applications/system/message/message.h"
#include "applications/system/power_on/power_on.h"
#include "applications/system/settings_menu/settings_menu.h"
#include "applications/system/soft_off/soft_off.h"
#include "lib/korvel/korvel.h"

namespace {

using Table = std::initializer_list<KorvelInternalApplication>;

// clang-format off
constexpr Table kApps{
    {kelmo_app, "Kelmo", "kelmo", 4096},
};

constexpr Table kSystemApps{
    {power_on_app, "Power On", "power_on", 2048},
    {soft_off_app, "Software Power Off", "soft_off", 2048},
    {settings_app, "Settings menu", "settings_menu", 4096},
    {apps_menu_app, "AppsMenu", "apps_menu", 2048},
    {js_app_launcher_app, "JsAppLauncher", "js_app_launcher", 4096},
    {message_app, "Message", "message", 2048},
};

constexpr Table kSettingsApps{
};

constexpr Table kDebugApps{
};
// clang-format on

} // namespace

constinit const std::span<const KorvelInternalApplication> KORVEL_APPS{kApps};
constinit const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS{kSystemApps};
constinit const std::span<const KorvelInternalApplication> KORVEL_SETTINGS_APPS{kSettingsApps};
constinit const std::span<const KorvelInternalApplication> KORVEL_DEBUG_APPS{kDebugApps};

const char* const KORVEL_AUTORUN_APP_NAME = "";
