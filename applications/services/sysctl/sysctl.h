/// System-wide knobs, kept in "/ext/apps_data/sysctl/settings.json".
///
/// Any thread. A setter blocks until the file is written, and returns false when that
/// failed; the new value then lasts until the next start. Ranges are the caller's to check.
#pragma once

void sysctl_on_system_start();

/// Whether the shell admits clients that come over Wi-Fi. False until the file has been loaded.
bool sysctl_get_cli_wifi_enabled();
bool sysctl_set_cli_wifi_enabled(bool enabled);

/// Verbosity of the web server's access log, 0 to 3. 0 until the file has been loaded.
int sysctl_get_websrv_accesslog_level();
bool sysctl_set_websrv_accesslog_level(int level);

/// The GUI's debug overlay: 0 off, 1 main layer, 2 all layers. It is read only once, so this getter
/// waits until the file has been loaded.
int sysctl_get_ui_debug_mode();
bool sysctl_set_ui_debug_mode(int mode);

/// Also sets or clears `VeskHalNvmFlagDebug`, which is where readers look.
bool sysctl_set_debug_enabled(bool enabled);
