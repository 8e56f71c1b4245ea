#include "vesk_hal/rtc.h"

#include "lib/datetime/datetime.h"
#include "tests/support/firmware_test.h"
#include "tests/support/wires.h"

namespace {

DateTimeMs now() {
    DateTimeMs time;
    vesk_hal_rtc_get_datetime(&time);
    return time;
}

FIRMWARE_TEST(Rtc, StartsAtTheDefaultDateOnlyOnce) {
    EXPECT_EQ(now().dt, (DateTime{2026, 1, 1, 4, 0, 0, 0}));
    vesk_delay_ms(90'000);
    vesk_hal_rtc_init_early();
    vesk_hal_rtc_init();
    EXPECT_EQ(vesk_hal_rtc_get_timestamp(), 1767225600U + 90);
}

FIRMWARE_TEST(Rtc, ReadsOneStepAheadOfWhatWasSetAndRunsOn) {
    constexpr DateTime kLeapEve{2028, 2, 28, 1, 23, 59, 59};
    constexpr DateTime kLeapDay{2028, 2, 29, 2, 0, 0, 0};
    const struct {
        uint16_t set;
        DateTimeMs read;
    } cases[] = {{0, {kLeapEve, 3}}, {500, {kLeapEve, 503}}, {999, {kLeapDay, 0}}};
    for (const auto& each : cases) {
        const DateTimeMs time{kLeapEve, each.set};
        ASSERT_TRUE(vesk_hal_rtc_set_datetime(&time));
        EXPECT_EQ(now().dt, each.read.dt);
        EXPECT_EQ(now().millis, each.read.millis);

        vesk_delay_ms(3'000'000);
        EXPECT_NEAR(vesk_hal_rtc_get_timestamp_ms(), 1835398199000 + each.set + 4, 4);
    }
}

FIRMWARE_TEST(Rtc, RefusesAYearThatItCannotHold) {
    for (const uint16_t year : {1999, 2000, 2099, 2100, 2255}) {
        const uint16_t before = now().dt.year;
        const DateTimeMs time{{.year = year, .month = 6}};
        const bool fits = year == 2000 || year == 2099;
        EXPECT_EQ(vesk_hal_rtc_set_datetime(&time), fits);
        EXPECT_EQ(now().dt.year, fits ? year : before);
    }
}

FIRMWARE_TEST(Rtc, AStoppedCrystalIsFatal) {
    test::set("rtc_stalled=1");
    EXPECT_CRASH(now(), "vesk_check failed");
}

} // namespace
