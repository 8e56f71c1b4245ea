/*
 * Sets and reads the calendar clock through its public calls and checks the rounding to 1/256 s
 * steps, the limits of the two-digit year and the fatal timeout. The cases run on one clock whose
 * state carries over within a test, so a refused setting is recognised by the time staying as it
 * was.
 */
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
    // The 90 s must survive a second start. The marker in the backup register is already set by
    // then, so the default date is not written again.
    vesk_delay_ms(90'000);
    vesk_hal_rtc_init_early();
    vesk_hal_rtc_init();
    EXPECT_EQ(vesk_hal_rtc_get_timestamp(), 1767225600U + 90);
}

FIRMWARE_TEST(Rtc, ReadsOneStepAheadOfWhatWasSetAndRunsOn) {
    constexpr DateTime kLeapEve{2028, 2, 28, 1, 23, 59, 59};
    constexpr DateTime kLeapDay{2028, 2, 29, 2, 0, 0, 0};
    const struct {
        // A setting is cut down to whole steps and then reads one step later. 500 ms is 128 steps,
        // read as 129, which is 503 ms. 999 ms is 255 steps, and one more is the next second, here
        // the leap day.
        uint16_t set;
        DateTimeMs read;
    } cases[] = {{0, {kLeapEve, 3}}, {500, {kLeapEve, 503}}, {999, {kLeapDay, 0}}};
    for (const auto& each : cases) {
        const DateTimeMs time{kLeapEve, each.set};
        ASSERT_TRUE(vesk_hal_rtc_set_datetime(&time));
        EXPECT_EQ(now().dt, each.read.dt);
        EXPECT_EQ(now().millis, each.read.millis);

        vesk_delay_ms(3'000'000);
        // The constant already contains the 3000 s of waiting. The added 4 ms stand for the extra
        // step of 3.9 ms.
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

FIRMWARE_TEST(Rtc, HoldsTheLastSecondOf2099AndNoMomentAfterIt) {
    constexpr DateTime kFirst{2000, 1, 1, 6, 0, 0, 0};
    constexpr DateTime kLast{2099, 12, 31, 4, 23, 59, 59};
    const struct {
        // 997 ms is 255 steps, so it would land in 2100, while 996 ms is only 254. The last moment
        // of 1999 would land in 2000 but is refused by its year. Accepted cases stand between and
        // after the refused ones, so `before` is a known time.
        DateTimeMs set;
        uint16_t read_millis; ///< 0 for a moment that is refused.
    } cases[] = {
        {{kFirst, 0}, 3},
        // One step later than 997 ms is in 2100; one later than 996 ms still in 2099.
        {{kLast, 997}, 0},
        {{kLast, 999}, 0},
        {{{2100, 1, 1, 5}, 0}, 0},
        {{{1999, 12, 31, 5, 23, 59, 59}, 999}, 0},
        {{kLast, 0}, 3},
        {{kLast, 996}, 996},
    };
    for (const auto& each : cases) {
        const DateTimeMs before = now();
        const bool fits = each.read_millis != 0;
        ASSERT_EQ(vesk_hal_rtc_set_datetime(&each.set), fits) << each.set.dt.year;
        const DateTimeMs after = now();
        EXPECT_EQ(after.dt, fits ? each.set.dt : before.dt) << each.set.dt.year;
        if (fits) {
            EXPECT_EQ(after.millis, each.read_millis);
        }
    }
}

FIRMWARE_TEST(Rtc, AStoppedCrystalIsFatal) {
    // The calendar never reports itself synchronised now, so the read gives up after its limit of
    // one second and crashes instead of hanging.
    test::set("rtc_stalled=1");
    EXPECT_CRASH(now(), "vesk_check failed");
}

} // namespace
