#pragma once
/// Calendar arithmetic and ISO 8601 text. Timestamps count from 1970-01-01 00:00:00 UTC; earlier
/// times are taken as that moment.

#include <cstdint>
#include <string>
#include <string_view>

struct DateTime {
    uint16_t year = 1970;
    uint8_t month = 1;      ///< 1 to 12
    uint8_t dayofmonth = 1; ///< 1 to 31
    uint8_t dayofweek = 4;  ///< 1 (Monday) to 7; ignored as an input
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;

    constexpr bool operator==(const DateTime&) const = default;
};

struct DateTimeMs {
    DateTime dt;
    uint16_t millis = 0;
};

/// Distance east of UTC. The hours are rounded down, so -3:30 is -4 hours and 30 minutes.
struct UtcOffset {
    uint8_t minutes = 0;
    int8_t hours = 0;

    static constexpr UtcOffset from_minutes(int total) {
        const int rest = (total % 60 + 60) % 60;
        return {static_cast<uint8_t>(rest), static_cast<int8_t>((total - rest) / 60)};
    }
    constexpr int total_minutes() const { return hours * 60 + minutes; }
    constexpr bool operator==(const UtcOffset&) const = default;
};

struct LocalTime {
    DateTime dt;
    UtcOffset offset;
};

bool datetime_is_leap_year(uint16_t year);
uint16_t datetime_get_days_per_year(uint16_t year);
/// 0 for a month outside 1 to 12.
uint8_t datetime_get_days_per_month(bool leap_year, uint8_t month);

int64_t datetime_datetime_to_timestamp(const DateTime& datetime);
int64_t datetime_datetime_to_timestamp_ms(const DateTimeMs& datetime);
DateTime datetime_timestamp_to_datetime(int64_t timestamp);
DateTimeMs datetime_timestamp_ms_to_datetime(int64_t timestamp_ms);

/// What a clock `offset` away from UTC shows at the moment `utc`.
LocalTime datetime_to_local(const DateTime& utc, UtcOffset offset);

/// "+05:30"
std::string datetime_format_offset(UtcOffset offset);
/// "2026-03-01T09:05:00+01:00"
std::string datetime_format_timestamp(const LocalTime& local_time);

/// Reads a date (2000 to 2255), a time in whole seconds and an offset, each in its basic or
/// extended form, and gives that moment in UTC. `result` is untouched on failure.
bool datetime_parse_timestamp(std::string_view text, DateTime* result);
