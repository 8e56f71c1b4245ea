#pragma once
/// The form of the table that tools/generate_timezones.py writes.

#include "lib/datetime/timezone.h"

/// One of the ways in which a zone sets its clocks.
struct TimeZoneClock {
    int16_t offset_minutes = 0;
    const char* letters = ""; ///< For the "%s" of the abbreviation.
};

/// A yearly moment such as "the last Sunday of March, 02:00", on the clock in force before it.
struct TimeZoneSwitch {
    uint8_t month = 0;   ///< 0: never.
    uint8_t week = 0;    ///< 1 to 4, or 5 for the last.
    uint8_t weekday = 0; ///< 1 (Monday) to 7.
    int16_t minute = 0;  ///< From midnight; may reach into other days.
};

/// A stretch of time that follows no yearly rule. It begins where the one before it ends.
struct TimeZonePeriod {
    uint32_t end = 0; ///< Timestamp.
    TimeZoneClock clock;
};

struct TimeZoneRules {
    const char* abbr_formatter = "%s";
    TimeZoneClock standard;
    TimeZoneClock seasonal;
    TimeZoneSwitch season_start;
    TimeZoneSwitch season_end;
    /// The yearly rule takes over after the last of these.
    std::span<const TimeZonePeriod> periods;
};
