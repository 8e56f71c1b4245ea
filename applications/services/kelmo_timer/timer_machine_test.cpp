#include "applications/services/kelmo_timer/timer_machine.h"

#include "tests/support/firmware_test.h"

namespace {

constexpr int64_t kDayMs = 86'400'000;

KelmoTimerConfig intervals(uint32_t cycles, bool autostart) {
    return {.mode = KelmoTimerModeInterval, .interval = {600'000, 300'000, cycles, autostart}};
}

KelmoTimerConfig countdown(uint32_t seconds) {
    return {.mode = KelmoTimerModeSimple, .simple = {seconds * 1000}};
}

/// A started machine with a clock, whose events are kept as words.
struct Rig {
    explicit Rig(const KelmoTimerConfig& config, bool is_demo = false) {
        machine.apply_profile_settings({{.timer_config = config}, is_demo});
        machine.start(now);
    }

    void note(const KelmoTimerEvent& event) {
        constexpr const char* kStates[] = {"idle", "work", "rest"};
        words += words.empty() ? "" : " ";
        switch (event.type) {
        case KelmoTimerEventTypeTick: words += std::to_string(event.tick.time_remaining_s); break;
        case KelmoTimerEventTypeModeChanged:
            words += kelmo_timer_get_mode_names()[event.mode_changed.mode];
            break;
        case KelmoTimerEventTypeStateChanged: words += kStates[event.state_changed.state]; break;
        case KelmoTimerEventTypePaused: words += event.paused.is_paused ? "paused" : "going"; break;
        default: words += event.interval_ended.is_forced ? "skipped" : "ended";
        }
    }

    std::string events() { return std::exchange(words, {}); }

    std::string pass(int64_t ms) {
        words.clear();
        now += ms;
        if (machine.needs_ticks()) machine.tick(now);
        return events();
    }

    int64_t now = 20'000 * kDayMs;
    std::string words;
    TimerMachine machine{[this](const KelmoTimerEvent& event) { note(event); }};
};

FIRMWARE_TEST(TimerMachine, IntervalsWaitToBeStartedAndEndWithoutALastRest) {
    Rig rig{intervals(2, false)};
    EXPECT_EQ(rig.events(), "Interval work 600");
    EXPECT_EQ(rig.pass(999), "");
    EXPECT_EQ(rig.pass(599'001), "0");
    EXPECT_EQ(rig.pass(1000), "ended");
    EXPECT_EQ(rig.pass(kDayMs), "");
    EXPECT_FALSE(rig.machine.skip(rig.now) || rig.machine.add_time(5, rig.now));

    rig.machine.start(rig.now);
    EXPECT_EQ(rig.events(), "Interval 300 rest going");
    rig.machine.skip(rig.now);
    EXPECT_EQ(rig.events(), "work 600");
    rig.machine.skip(rig.now);
    EXPECT_EQ(rig.events(), "idle skipped");
    EXPECT_FALSE(rig.machine.stop() || rig.machine.toggle(rig.now));
}

FIRMWARE_TEST(TimerMachine, CatchesUpOverAnyGap) {
    const std::pair<int64_t, const char*> cases[] = {
        {(601 + 301 + 601 + 10) * 1000, "rest 300 work 600 rest 300 290"},
        {(1LL << 32) + 5000, "rest 300 work 600 rest 300 work 600 idle ended"},
        {-3'600'000, "600"},
    };
    for (const auto& [gap_ms, events] : cases) {
        EXPECT_EQ(Rig{intervals(3, true)}.pass(gap_ms), events);
    }
}

FIRMWARE_TEST(TimerMachine, CarriesFractionsButNotPausesOrAClockSetBack) {
    Rig rig{countdown(100)};
    EXPECT_EQ(rig.pass(1900), "99");
    EXPECT_EQ(rig.pass(100), "98");
    rig.machine.toggle(rig.now);
    EXPECT_EQ(rig.pass(50'000), "");
    rig.machine.toggle(rig.now);
    EXPECT_EQ(rig.pass(-kDayMs), "98");
    EXPECT_EQ(rig.pass(1000), "97");
}

FIRMWARE_TEST(TimerMachine, ADemoSlowsDownTowardsItsEnd) {
    Rig rig{countdown(180), true};
    std::string seen;
    for (int second = 0; second < 12; ++second) seen += rig.pass(1000) + ",";
    EXPECT_EQ(seen, "120,60,30,15,10,5,4,3,2,1,0,idle ended,");
}

FIRMWARE_TEST(TimerMachine, AddedTimeSnapsToItsGridWithinTheLimits) {
    const struct {
        KelmoTimerConfig config;
        int32_t minutes;
        const char* events;
    } cases[] = {
        {countdown(1000), 5, "1200"},
        {countdown(1000), -5, "900"},
        {countdown(1200), -5, "900"},
        {countdown(301), -5, "300"},
        {countdown(299), -5, ""},
        {countdown(1000), 0, ""},
        {countdown(86'400), 5, "86400"},
        {countdown(600), INT32_MIN, "300"},
        {intervals(2, false), INT32_MAX, "28800"},
        {{}, 60, "Simple 300 work going"},
        {{}, -5, ""},
    };
    for (const auto& [config, minutes, events] : cases) {
        Rig rig{config};
        rig.events();
        EXPECT_EQ(rig.machine.add_time(minutes, rig.now), *events != '\0');
        EXPECT_EQ(rig.events(), events) << minutes;
    }
}

FIRMWARE_TEST(TimerMachine, AnotherMachineContinuesFromASnapshot) {
    Rig first{intervals(3, true)};
    first.pass(701'000);
    const KelmoTimerSnapshot running = first.machine.capture_snapshot(first.now);
    EXPECT_EQ(running.interval.state.time_total_ms, 300'000U);
    first.machine.toggle(first.now);

    Rig second{countdown(5)};
    second.now = first.now;
    second.machine.apply_snapshot(running);
    EXPECT_EQ(second.pass(211'000), "work 600 590");

    second.machine.apply_snapshot(first.machine.capture_snapshot(first.now));
    EXPECT_EQ(second.pass(kDayMs), "");
    second.machine.announce();
    EXPECT_EQ(second.events(), "Interval 200 rest paused");
}

} // namespace
