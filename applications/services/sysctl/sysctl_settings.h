/// The file behind the knobs. Both calls block on the storage service.
#pragma once

struct SysctlSettingsV1 {
    bool cli_wifi_enabled = false;
    int websrv_accesslog_level = 0;
    bool debug_enabled = false;
    int ui_debug_mode = 0;
};

using SysctlSettings = SysctlSettingsV1;

inline constexpr int kSysctlMaxAccesslogLevel = 3;
inline constexpr int kSysctlMaxUiDebugMode = 2;

/// Always leaves `settings` valid; false when a repaired file could not be written.
bool sysctl_settings_load(SysctlSettings* settings);
bool sysctl_settings_save(const SysctlSettings* settings);
