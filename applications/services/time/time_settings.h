#pragma once

#include "applications/services/time/time_service.h"

/// The file is in the calling thread's folder, so only the time thread may call these.
TimeSettings time_settings_load();
bool time_settings_save(const TimeSettings& settings);
