/// Time zone, time settings and network time (record "time"). The RTC keeps UTC.
///
/// Unless noted, a call blocks until the time thread has handled it.
#pragma once

#include "lib/datetime/timezone.h"
#include "lib/vesk/vesk.h"

#include <cstdint>

enum TimeSettingTimeFormat : uint8_t {
    TimeSettingTimeFormat24h,
    TimeSettingTimeFormat12h,
    TimeSettingTimeFormatCount,
};

struct TimeSettingsV1 {
    bool is_enabled = false;      ///< Network time.
    char server_address[64] = {}; ///< "udp://host:123"
    TimeZone timezone;
    int boot_delay = 0;               ///< Seconds from start to the first synchronisation.
    int background_sync_interval = 0; ///< Seconds after a success.
    int retry_sync_interval = 0;      ///< Seconds after a failure.
    TimeSettingTimeFormat time_format = TimeSettingTimeFormat24h;
};
using TimeSettings = TimeSettingsV1;

struct Time;

int32_t time_srv(void* context);

void time_get_settings(Time* time, TimeSettings* settings);
/// Saves and applies; with network time on, synchronises at once. False, and nothing changes, when
/// they could not be saved.
bool time_set_settings(Time* time, const TimeSettings* settings);

/// State of one `TimeSettings`; subscribers run on the time thread. Does not block.
VeskState* time_get_settings_state(Time* time);

LocalTime time_get_local_time(Time* time);

/// Milliseconds since 1970 UTC, straight from the RTC. Does not block.
int64_t time_get_timestamp_ms(Time* time);
