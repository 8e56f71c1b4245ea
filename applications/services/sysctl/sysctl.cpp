#include "applications/services/sysctl/sysctl.h"

#include "applications/services/cli_u5/cli_u5.h"
#include "applications/services/sysctl/sysctl_settings.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr char TAG[] = "Sysctl";

/// Exists once the file has been loaded; its object is the mutex that setters take turns under.
constexpr char kRecordName[] = "sysctl";

/// Guarded by a critical section: lwIP's thread is among the readers, and must not wait for a
/// setter that is writing to the card.
constinit SysctlSettings knobs;

SysctlSettings read_knobs() {
    const vesk::CriticalSection critical;
    return knobs;
}

void write_knobs(const SysctlSettings& settings) {
    const vesk::CriticalSection critical;
    knobs = settings;
}

void mirror_debug_flag(bool enabled) {
    (enabled ? vesk_hal_nvm_set_flag : vesk_hal_nvm_reset_flag)(VeskHalNvmFlagDebug);
}

template <class T>
bool set_knob(T SysctlSettings::*knob, T value, void (*apply)(T) = nullptr) {
    const vesk::Record<vesk::Mutex> mutex{kRecordName};
    const vesk::Lock lock{*mutex.get()};
    SysctlSettings settings = read_knobs();
    settings.*knob = value;
    write_knobs(settings);
    if (apply) apply(value);
    const bool saved = sysctl_settings_save(&settings);
    if (!saved) VESK_LOG_E(TAG, "Failed to save settings");
    return saved;
}

} // namespace

void sysctl_on_system_start() {
    SysctlSettings settings;
    sysctl_settings_load(&settings);
    write_knobs(settings);
    mirror_debug_flag(settings.debug_enabled);
    vesk_record_create(kRecordName, new vesk::Mutex);
    // A registry that exists already was filled by the flag as it was before.
    if (vesk_record_exists("cli")) cli_command_update_debug_mode();
}

bool sysctl_get_cli_wifi_enabled() {
    return read_knobs().cli_wifi_enabled;
}

bool sysctl_set_cli_wifi_enabled(bool enabled) {
    return set_knob(&SysctlSettings::cli_wifi_enabled, enabled);
}

int sysctl_get_websrv_accesslog_level() {
    return read_knobs().websrv_accesslog_level;
}

bool sysctl_set_websrv_accesslog_level(int level) {
    return set_knob(&SysctlSettings::websrv_accesslog_level, level);
}

int sysctl_get_ui_debug_mode() {
    const vesk::Record<vesk::Mutex> loaded{kRecordName};
    return read_knobs().ui_debug_mode;
}

bool sysctl_set_ui_debug_mode(int mode) {
    return set_knob(&SysctlSettings::ui_debug_mode, mode);
}

bool sysctl_set_debug_enabled(bool enabled) {
    return set_knob(&SysctlSettings::debug_enabled, enabled, mirror_debug_flag);
}
