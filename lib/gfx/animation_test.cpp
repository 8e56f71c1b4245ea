/*
 * Checks when animations and timers fire, against the bench's clock, which the tests move by hand.
 * `record` plays one animation on the screen and turns its callbacks into a list of times and
 * values. Other tests jump the clock so that a run comes late, or let a callback destroy the
 * object or timer it belongs to.
 */
#include "lib/gfx/test_bench.h"

namespace gfx {
namespace {

using Timeline = std::vector<std::pair<uint32_t, int32_t>>;

struct Animations : Bench {
    /// When each value is applied; the completion shows as -1.
    Timeline record(Animation animation, uint32_t ms) {
        Timeline seen;
        animation.apply = [&, start = clock](int32_t value) {
            seen.emplace_back(clock - start, value);
        };
        // A copy of the recorder, so the end lands in the same list with its own time.
        animation.completed = [apply = animation.apply] { apply(-1); };
        screen->animate("test", animation);
        advance(ms);
        // A repeating animation does not end by itself, and its callbacks refer to `seen`, which
        // is about to go.
        screen->stop_animations();
        return seen;
    }
};

using Timers = Bench;

TEST(Paths, FollowTheirCurves) {
    // At the parameter 1/2 a coordinate is (3 first + 3 second + 1024) / 8; at 1/4 it is
    // (27 first + 9 second + 1024) / 64.
    const std::tuple<Path, int32_t, int32_t> cases[]{
        {linear, 300, 300},      {ease_in, 673, 512},     {ease_out, 351, 512},
        {ease_in_out, 512, 512}, {ease_in_out, 281, 160}, {{614, 0, 307, 3072}, 473, 1280},
    };
    for (const auto& [path, time, progress] : cases) {
        EXPECT_NEAR(path.at(time), progress, 2) << time;
        EXPECT_EQ(path.at(1024), 1024);
    }
}

TEST_F(Animations, GoThroughTheirPhasesAndReportOnlyChanges) {
    EXPECT_EQ(
        record({.to = 2, .duration = 100, .delay = 10, .reverse_duration = 20, .reverse_delay = 5},
               300),
        (Timeline{{0, 0}, {60, 1}, {110, 2}, {125, 1}, {135, 0}, {135, -1}}));
    // The first cycle ends at 20 and the next starts 30 later, so `from` first shows at 50.
    EXPECT_EQ(
        record({.to = 2, .duration = 20, .repeat = true, .repeat_delay = 30, .early_apply = false},
               65),
        (Timeline{{10, 1}, {20, 2}, {50, 0}, {60, 1}}));
    EXPECT_EQ(record({.delay = 500, .early_apply = false}, 600), (Timeline{{500, -1}}));
}

TEST_F(Animations, ReachTheTurnEvenWhenACycleStepsOverIt) {
    std::vector<int32_t> values;
    screen->animate(
        "test", {.to = 255, .duration = 10, .reverse_duration = 10, .apply = [&](int32_t value) {
                     values.push_back(value);
                 }});
    // The next run comes 16 ms after the start, 6 ms into the way back, where the value would be
    // 255 - 255 * 6 / 10 = 102. The turn must still be applied.
    clock += 15;
    advance(1);
    EXPECT_EQ(values, (std::vector{0, 255}));
}

TEST_F(Animations, ReplaceTheirNamesakeAndEndWithTheirObject) {
    Object* object = create<Object>(screen);
    const auto must_not_run = [] { ADD_FAILURE(); };
    object->animate("a", {.duration = 5, .completed = must_not_run});
    object->animate("a", {.to = 1,
                          .duration = 10,
                          .early_apply = false,
                          .apply = [=](int32_t) { destroy(object); },
                          .completed = must_not_run});
    // Due at 10 ms, just when "a" reaches 1 and destroys the object, so it must be dropped within
    // that run.
    object->animate("b", {.duration = 10, .completed = must_not_run});
    advance(20);
    EXPECT_TRUE(screen->children().empty());
}

TEST_F(Timers, KeepTheirBeatAndMayEndThemselves) {
    int calls = 0;
    std::optional<Timer> timer;
    timer.emplace(33, [&] {
        if (++calls == 31) timer.reset();
    });
    advance(100);
    EXPECT_EQ(calls, 0);
    timer->resume();
    for (int cycle = 0; cycle < 125; ++cycle) {
        clock += 8;
        run();
    }
    // 1000 ms hold 30 beats of 33. Counting each beat from the late call before it would stretch
    // them to 40 ms and give 25.
    EXPECT_EQ(calls, 30);
    timer->make_due();
    advance(1);
    EXPECT_FALSE(timer);
}

} // namespace
} // namespace gfx
