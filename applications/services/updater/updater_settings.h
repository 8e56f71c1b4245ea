#pragma once

#include "applications/services/updater/updater.h"

/// The file is in the calling thread's folder, so only the updater thread may call these two.
UpdaterSettings updater_settings_load();
bool updater_settings_save(const UpdaterSettings& settings);

/// The address of the directory file, with "default" resolved.
const char* updater_settings_get_check_url_value(const UpdaterSettings& settings);

/// Whether automatic updates may start at this minute of the local day.
bool updater_settings_is_in_window(const UpdaterSettings& settings, int minute);
