/*
 * Describes the settings file once, with each key's field, default and range, and uses that
 * description for both loading and saving. Loading also creates the folder, so it has to come
 * before the first save on a card that lacks it.
 */
#include "applications/services/sysctl/sysctl_settings.h"

#include "lib/setting_provider/settings_file.h"
#include "lib/storage/storage.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr char kFolder[] = "/ext/apps_data/sysctl";
constexpr char kPath[] = "/ext/apps_data/sysctl/settings.json";

// Built anew for each call because the default of `debug_enabled` is the current state of the
// flag. A file without that key therefore leaves debug mode as it was instead of turning it off.
SettingsFile<SysctlSettings> sysctl_settings_v1_root() {
    using S = SysctlSettings;
    return {kPath,
            1,
            {
                setting::boolean("cli_wifi_enabled", &S::cli_wifi_enabled, false),
                setting::integer("websrv_accesslog_level", &S::websrv_accesslog_level, 0,
                                 setting::range(0, kSysctlMaxAccesslogLevel)),
                setting::boolean("debug_enabled", &S::debug_enabled,
                                 vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug)),
                setting::integer("ui_debug_mode", &S::ui_debug_mode, 0,
                                 setting::range(0, kSysctlMaxUiDebugMode)),
            }};
}

} // namespace

bool sysctl_settings_load(SysctlSettings* settings) {
    vesk_check(settings);
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    // Comes before the load, which may itself have to write a repaired file.
    storage_simply_mkpath(storage.get(), kFolder);
    return sysctl_settings_v1_root().load(settings);
}

bool sysctl_settings_save(const SysctlSettings* settings) {
    vesk_check(settings);
    return sysctl_settings_v1_root().save(*settings);
}
