#include "lib/datetime/timezone.h"
#include "lib/toolbox/text.h"
#include "tests/support/firmware_test.h"
#include "tests/support/host_tools.h"

#include <ctime>
#include <set>

namespace {

FIRMWARE_TEST(DateTime, AgreesWithTheCLibrary) {
    // Beyond 2100, which is no leap year, in steps that come to every time of day.
    for (time_t timestamp = 0; timestamp < 4200000000; timestamp += 86400 * 3 + 3671) {
        std::tm expected{};
        gmtime_r(&timestamp, &expected);
        const DateTime dt = datetime_timestamp_to_datetime(timestamp);
        ASSERT_EQ(std::tuple(dt.year - 1900, dt.month - 1, dt.dayofmonth, dt.dayofweek % 7, dt.hour,
                             dt.minute, dt.second),
                  std::tuple(expected.tm_year, expected.tm_mon, expected.tm_mday, expected.tm_wday,
                             expected.tm_hour, expected.tm_min, expected.tm_sec));
        ASSERT_EQ(datetime_datetime_to_timestamp(dt), timestamp);
    }
}

FIRMWARE_TEST(DateTime, ReadsAndWritesIso8601) {
    DateTime dt;
    for (const char* text :
         {"2026-01-01T00:00:00Z", "20260101T000000Z", "2026-01-01T013000+0130",
          "2025-12-31T20:30:00-03:30", "20260101T01:00:00+01", "2026-01-01T01:00:00+01:"}) {
        dt = {};
        EXPECT_TRUE(datetime_parse_timestamp(text, &dt)) << text;
        EXPECT_EQ(datetime_datetime_to_timestamp(dt), 1767225600) << text;
    }
    for (const char* text :
         {"", "1999-12-31T23:59:59Z", "2026-02-29T00:00:00Z", "2026-13-01T00:00:00Z",
          "2026-01-01T24:00:00Z", "2026-01-01 12:00:00Z", "2026-01-01T00:00:00.5Z",
          "2026-01-01T00:00:00", "202601-01T00:00:00Z", "2026-01-01T00:00:00Zx",
          "2026-01-01T00:00:00+24:00", "2026-01-01T00:00:00+01:60", "2026-01-01T00:00:00+01:3"}) {
        EXPECT_FALSE(datetime_parse_timestamp(text, &dt)) << text;
    }
    EXPECT_EQ(datetime_format_timestamp(datetime_to_local(dt, {.minutes = 30, .hours = -1})),
              "2025-12-31T23:30:00-00:30");
    EXPECT_EQ(datetime_format_offset({.minutes = 45, .hours = 5}), "+05:45");
}

FIRMWARE_TEST(TimeZones, AgreeWithPythonOnBothSidesOfEveryChange) {
    const std::string samples = test::run_on_host(ZONEINFO_SAMPLES_COMMAND);
    std::set<std::string_view> names;
    for (std::string_view rest = samples; !rest.empty();) {
        const std::string_view name = text_take_until(rest, '|');
        const int64_t timestamp = std::stoll(std::string{text_take_until(rest, '|')});
        TzutilTzInfo info;
        ASSERT_TRUE(tzutil_get_info_by_name(name, datetime_timestamp_to_datetime(timestamp), &info))
            << name;
        EXPECT_EQ(std::to_string(info.offset.total_minutes()) + "|" + tzutil_get_abbr(info),
                  text_take_until(rest, '\n'))
            << name << " at " << timestamp;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), utz_get_zones().size());

    TimeZone zone;
    for (const char* name : {"", "New", "new york", "Zz"}) {
        EXPECT_FALSE(utz_get_zone_by_name(name, &zone)) << name;
    }
}

FIRMWARE_TEST(TimeZones, AreListedFromWestToEastAndThenByName) {
    const TzutilTzInfoList list = tzutil_compile_zone_list({.year = 2026, .month = 7});
    const auto place = [&](std::string_view name) {
        return std::find_if(list.begin(), list.end(),
                            [&](auto& zone) { return zone.name == name; });
    };
    const auto places = {place("New York"), place("Toronto"), place("Halifax"), place("St Johns"),
                         place("Nuuk"),     place("UTC"),     place("London"),  list.end() - 1};
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
}

} // namespace
