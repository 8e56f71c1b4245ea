#include "lib/datetime/timezone.h"

#include "lib/datetime/timezone_rules.h"
#include "lib/vesk/check.h"

#include <algorithm>

namespace {

int64_t switch_timestamp(uint16_t year, const TimeZoneSwitch& rule, const TimeZoneClock& before) {
    const int64_t month_start = datetime_datetime_to_timestamp({.year = year, .month = rule.month});
    const int first_weekday = datetime_timestamp_to_datetime(month_start).dayofweek;
    int days = (rule.weekday - first_weekday + 7) % 7 + 7 * (rule.week - 1);
    if (days >= datetime_get_days_per_month(datetime_is_leap_year(year), rule.month)) days -= 7;
    return month_start + 60 * (days * 24 * 60 + rule.minute - before.offset_minutes);
}

const TimeZoneClock& clock_in_force(const TimeZone& zone, const DateTime& datetime) {
    vesk_check(zone.rules);
    const TimeZoneRules& rules = *zone.rules;
    const int64_t now = datetime_datetime_to_timestamp(datetime);
    for (const TimeZonePeriod& period : rules.periods) {
        if (now < period.end) return period.clock;
    }
    if (rules.season_start.month == 0) return rules.standard;

    const int64_t start = switch_timestamp(datetime.year, rules.season_start, rules.standard);
    const int64_t end = switch_timestamp(datetime.year, rules.season_end, rules.seasonal);
    // South of the equator the season spans the turn of the year.
    const bool in_season = start < end ? now >= start && now < end : now >= start || now < end;
    return in_season ? rules.seasonal : rules.standard;
}

} // namespace

bool utz_get_zone_by_name(std::string_view name, TimeZone* zone) {
    vesk_check(zone);
    const std::span<const TimeZone> zones = utz_get_zones();
    const auto found = std::lower_bound(
        zones.begin(), zones.end(), name,
        [](const TimeZone& candidate, std::string_view wanted) { return candidate.name < wanted; });
    if (found == zones.end() || found->name != name) return false;
    *zone = *found;
    return true;
}

UtcOffset utz_get_current_offset(const TimeZone& zone, const DateTime& datetime) {
    return tzutil_get_info(zone, datetime).offset;
}

TzutilTzInfo tzutil_get_info(const TimeZone& zone, const DateTime& datetime) {
    const TimeZoneClock& clock = clock_in_force(zone, datetime);
    return {zone.name, zone.rules->abbr_formatter, clock.letters,
            UtcOffset::from_minutes(clock.offset_minutes)};
}

bool tzutil_get_info_by_name(std::string_view name, const DateTime& datetime, TzutilTzInfo* info) {
    vesk_check(info);
    TimeZone zone;
    if (!utz_get_zone_by_name(name, &zone)) return false;
    *info = tzutil_get_info(zone, datetime);
    return true;
}

TzutilTzInfoList tzutil_compile_zone_list(const DateTime& datetime) {
    TzutilTzInfoList list;
    list.reserve(utz_get_zones().size());
    for (const TimeZone& zone : utz_get_zones()) list.push_back(tzutil_get_info(zone, datetime));
    const auto key = [](const TzutilTzInfo& info) {
        return std::pair{info.offset.total_minutes(), std::string_view{info.name}};
    };
    std::sort(list.begin(), list.end(),
              [&](const TzutilTzInfo& a, const TzutilTzInfo& b) { return key(a) < key(b); });
    return list;
}

std::string tzutil_get_abbr(const TzutilTzInfo& info) {
    std::string abbreviation = info.abbr_formatter;
    const size_t slot = abbreviation.find("%s");
    if (slot != std::string::npos) abbreviation.replace(slot, 2, info.abbr_param);
    return abbreviation;
}
