#include "lib/datetime/datetime.h"

#include "lib/vesk/check.h"
#include "lib/vesk/string.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint16_t kEpochYear = 1970;
constexpr int kEpochDayOfWeek = 4;
constexpr int64_t kSecondsPerDay = 86400;
/// 9999-12-31 23:59:59, the last moment with a year of four digits.
constexpr int64_t kMaxTimestamp = 253402300799;
constexpr uint8_t kDaysPerMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

/// Reads the fields of a timestamp. A failure sticks, so the caller asks only once.
class Scanner {
public:
    explicit Scanner(std::string_view text) : rest_{text} {}

    bool accept(char c) {
        if (!rest_.starts_with(c)) return false;
        rest_.remove_prefix(1);
        return true;
    }

    void expect(char c) { ok_ = accept(c) && ok_; }

    int number(size_t digits, int min, int max) {
        const std::string_view field = rest_.substr(0, digits);
        rest_.remove_prefix(field.size());
        int value = 0;
        for (const char c : field) {
            ok_ = ok_ && c >= '0' && c <= '9';
            value = value * 10 + (c - '0');
        }
        ok_ = ok_ && field.size() == digits && value >= min && value <= max;
        return value;
    }

    uint8_t two_digits(int min, int max) { return static_cast<uint8_t>(number(2, min, max)); }
    bool at_end() const { return rest_.empty(); }
    bool ok() const { return ok_; }

private:
    std::string_view rest_;
    bool ok_ = true;
};

void scan_date(Scanner& in, DateTime& out) {
    out.year = static_cast<uint16_t>(in.number(4, 2000, 2255));
    const bool is_extended = in.accept('-');
    out.month = in.two_digits(1, 12);
    if (is_extended) in.expect('-');
    out.dayofmonth =
        in.two_digits(1, datetime_get_days_per_month(datetime_is_leap_year(out.year), out.month));
}

void scan_time(Scanner& in, DateTime& out) {
    out.hour = in.two_digits(0, 23);
    const bool is_extended = in.accept(':');
    out.minute = in.two_digits(0, 59);
    if (is_extended) in.expect(':');
    out.second = in.two_digits(0, 59);
}

int scan_offset_minutes(Scanner& in) {
    if (in.accept('Z')) return 0;
    const bool is_west = in.accept('-');
    if (!is_west) in.expect('+');
    int minutes = 60 * in.two_digits(0, 23);
    in.accept(':');
    if (!in.at_end()) minutes += in.two_digits(0, 59);
    return is_west ? -minutes : minutes;
}

DateTime add_minutes(const DateTime& datetime, int minutes) {
    return datetime_timestamp_to_datetime(datetime_datetime_to_timestamp(datetime) + 60 * minutes);
}

} // namespace

bool datetime_is_leap_year(uint16_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint16_t datetime_get_days_per_year(uint16_t year) {
    return datetime_is_leap_year(year) ? 366 : 365;
}

uint8_t datetime_get_days_per_month(bool leap_year, uint8_t month) {
    if (month < 1 || month > 12) return 0;
    return kDaysPerMonth[month - 1] + (leap_year && month == 2);
}

int64_t datetime_datetime_to_timestamp(const DateTime& datetime) {
    int32_t days = datetime.dayofmonth - 1;
    for (uint16_t year = kEpochYear; year < datetime.year; ++year) {
        days += datetime_get_days_per_year(year);
    }
    for (uint8_t month = 1; month < datetime.month; ++month) {
        days += datetime_get_days_per_month(datetime_is_leap_year(datetime.year), month);
    }
    return days * kSecondsPerDay + datetime.hour * 3600 + datetime.minute * 60 + datetime.second;
}

int64_t datetime_datetime_to_timestamp_ms(const DateTimeMs& datetime) {
    return datetime_datetime_to_timestamp(datetime.dt) * 1000 + datetime.millis;
}

DateTime datetime_timestamp_to_datetime(int64_t timestamp) {
    timestamp = std::clamp<int64_t>(timestamp, 0, kMaxTimestamp);
    auto days = static_cast<int32_t>(timestamp / kSecondsPerDay);
    const auto seconds = static_cast<int32_t>(timestamp % kSecondsPerDay);

    DateTime result{
        .year = kEpochYear,
        .month = 1,
        .dayofweek = static_cast<uint8_t>((days + kEpochDayOfWeek - 1) % 7 + 1),
        .hour = static_cast<uint8_t>(seconds / 3600),
        .minute = static_cast<uint8_t>(seconds / 60 % 60),
        .second = static_cast<uint8_t>(seconds % 60),
    };
    while (days >= datetime_get_days_per_year(result.year)) {
        days -= datetime_get_days_per_year(result.year++);
    }
    const bool is_leap_year = datetime_is_leap_year(result.year);
    while (days >= datetime_get_days_per_month(is_leap_year, result.month)) {
        days -= datetime_get_days_per_month(is_leap_year, result.month++);
    }
    result.dayofmonth = static_cast<uint8_t>(days + 1);
    return result;
}

DateTimeMs datetime_timestamp_ms_to_datetime(int64_t timestamp_ms) {
    timestamp_ms = std::max<int64_t>(timestamp_ms, 0);
    return {datetime_timestamp_to_datetime(timestamp_ms / 1000),
            static_cast<uint16_t>(timestamp_ms % 1000)};
}

LocalTime datetime_to_local(const DateTime& utc, UtcOffset offset) {
    return {add_minutes(utc, offset.total_minutes()), offset};
}

std::string datetime_format_offset(UtcOffset offset) {
    const int minutes = std::abs(offset.total_minutes());
    return vesk::format("%c%02d:%02d", offset.hours < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

std::string datetime_format_timestamp(const LocalTime& local_time) {
    const DateTime& dt = local_time.dt;
    return vesk::format("%04d-%02d-%02dT%02d:%02d:%02d%s", dt.year, dt.month, dt.dayofmonth,
                        dt.hour, dt.minute, dt.second,
                        datetime_format_offset(local_time.offset).c_str());
}

bool datetime_parse_timestamp(std::string_view text, DateTime* result) {
    vesk_check(result);
    Scanner in{text};
    DateTime local;
    scan_date(in, local);
    in.expect('T');
    scan_time(in, local);
    const int offset_minutes = scan_offset_minutes(in);
    if (!in.ok() || !in.at_end()) return false;
    *result = add_minutes(local, -offset_minutes);
    return true;
}
