#pragma once
/// Time zones by city name ("New York"), from a table that the build derives from tzdata. It holds
/// the rules now in force, not the history. Date-times are UTC; names point into the table.

#include "lib/datetime/datetime.h"

#include <span>
#include <vector>

struct TimeZoneRules;

/// A plain value that may be copied and kept.
struct TimeZone {
    const char* name = "";
    const TimeZoneRules* rules = nullptr;
};

/// A zone at one moment.
struct TzutilTzInfo {
    const char* name = "";
    const char* abbr_formatter = "%s"; ///< "E%sT"
    const char* abbr_param = "";       ///< "S" or "D"
    UtcOffset offset;
};

using TzutilTzInfoList = std::vector<TzutilTzInfo>;

/// Every zone, in the order of their names.
std::span<const TimeZone> utz_get_zones();
/// `zone` is untouched when the name is unknown.
bool utz_get_zone_by_name(std::string_view name, TimeZone* zone);
UtcOffset utz_get_current_offset(const TimeZone& zone, const DateTime& datetime);

TzutilTzInfo tzutil_get_info(const TimeZone& zone, const DateTime& datetime);
bool tzutil_get_info_by_name(std::string_view name, const DateTime& datetime, TzutilTzInfo* info);
/// Every zone from west to east; those with equal offsets in the order of their names.
TzutilTzInfoList tzutil_compile_zone_list(const DateTime& datetime);
/// "EST"; at most 7 characters.
std::string tzutil_get_abbr(const TzutilTzInfo& info);
