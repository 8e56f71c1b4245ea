/*
 * Runs the desktop service with a small table of apps and checks which of them start, in what
 * order, and what the front display shows meanwhile. Each app notes its id and argument as its
 * scene is built, and `starts_within` waits and then takes the notes, so an expectation covers
 * only the starts since the previous one. Tests begin with `boot`, or with `start_desktop` where
 * the switch must not have reported yet.
 */
#include "applications/services/desktop/desktop.h"

#include "applications/app_frame/app_frame.h"
#include "tests/support/apps.h"
#include "tests/support/firmware_test.h"

namespace {

using namespace test;

Texts started;
// Holds up the end of an app, in its scene's destructor, so that a test can act while the desktop
// is still waiting.
uint32_t exit_delay_ms = 0;

/// A white front display; Back ends it.
struct White : AppScene<SingleSceneApp> {
    explicit White(SingleSceneApp& owner) : AppScene{owner} {
        // All the apps share this scene, so the thread's app id tells them apart. The app "kelmo"
        // with the argument "custom" is noted as "kelmo custom".
        std::string name = vesk_thread_get_appid(vesk_thread_get_current_id());
        started.push_back(app.argument ? name + " " + app.argument : name);
        const GuiLock lock;
        front_window()->set_background(gfx::white);
    }
    ~White() override { vesk_delay_tick(exit_delay_ms); }
};

// There is no entry for "apps_menu", so that switch position makes a start fail.
constexpr KorvelInternalApplication kApps[] = {
    {run_single_scene<White>, "Power On", "power_on", 2048},
    {run_single_scene<White>, "Kelmo", "kelmo", 2048},
    {run_single_scene<White>, "Off", "soft_off", 2048},
    {run_single_scene<White>, "Settings", "settings_menu", 2048},
    {run_single_scene<White>, "Message", "message", 2048},
};

/// Before the switch has been reported.
Desktop* start_desktop() {
    start_gui();
    vesk_delay_ms(2000);
    // This must be set before the desktop starts, because an observer is also given the current
    // value. The desktop's own position begins at the same value, so it ignores this report.
    const InputSwitchPosition unknown = InputSwitchPositionMAX;
    vesk_state_set(input_get_switch_pos(vesk::Record<Input>{"input"}.get()), &unknown);
    start_loader();
    start_service(desktop_srv, "desktop");
    return vesk::Record<Desktop>{RECORD_DESKTOP}.get();
}

Texts starts_within(uint32_t ms = 1000) {
    vesk_delay_ms(ms);
    return std::exchange(started, {});
}

/// Returns when the first position's app is on show.
Desktop* boot() {
    Desktop* desktop = start_desktop();
    settle();
    tap(InputKeyKelmo);
    EXPECT_EQ(starts_within(2000), (Texts{"power_on", "kelmo"}));
    return desktop;
}

/// What the two ends of the front display go through: L and R when that end alone is white, W and
/// B for white and black, and a dot for anything else.
std::string watch_front() {
    std::string film;
    // 300 samples with 4 ms between them cover at least 1.2 s, which leaves room for the settling
    // time, the fade, the start and the wipe.
    for (int frame = 0; frame < 300; ++frame, vesk_delay_ms(4)) {
        const uint32_t left = pixel(GuiDisplayIdFront, 0, 8) & 0xFF;
        const uint32_t right = pixel(GuiDisplayIdFront, 71, 8) & 0xFF;
        // Only the lowest byte is compared: 0xFF is white, below 0x30 counts as black, and the
        // greys of the fade give a dot. A look is added only when it changes, so "W.BLW" reads as
        // white, fading, black, left end lit first, white.
        const char even = left == 0xFF ? 'W' : left < 0x30 ? 'B' : '.';
        const char look = left == right ? even : left > right ? 'L' : 'R';
        if (!film.ends_with(look)) film += look;
    }
    return film;
}

FIRMWARE_TEST(Desktop, TheSwitchFadesOutAndWipesInItsDirection) {
    boot();
    // The desktop's table has Kelmo at 0, Custom at 1, Off at 2 and Settings at 4. From 0 to 4 the
    // position grows, so the wipe starts at the left; from 4 to 1 it shrinks, so it starts at the
    // right. Off is uncovered without a wipe.
    const std::tuple<InputKey, const char*, const char*> moves[] = {
        {InputKeySettings, "settings_menu", "W.BLW"},
        {InputKeyCustom, "kelmo custom", "W.BRW"},
        {InputKeyOff, "soft_off", "W.BW"},
    };
    for (const auto& [position, app, film] : moves) {
        tap(position);
        EXPECT_EQ(watch_front(), film) << app;
        EXPECT_EQ(starts_within(), Texts{app});
    }
}

FIRMWARE_TEST(Desktop, HoweverFastTheSwitchMovesItsLastPositionWins) {
    boot();
    // The pauses run from 5 to 257 ms, so moves fall before and after the 100 ms for which the
    // switch must rest, and also into the fade and the start of an app.
    for (uint32_t pause = 5; pause < 260; pause += 6) {
        for (const InputKey position :
             {InputKeyOff, InputKeySettings, InputKeyOff, InputKeyKelmo}) {
            tap(position);
            vesk_delay_ms(pause);
        }
        const Texts apps = starts_within();
        ASSERT_FALSE(apps.empty()) << pause;
        EXPECT_EQ(apps.back(), "kelmo") << pause;
        // Up to 89 ms each move comes before the switch has settled and restarts the wait, so only
        // the last position starts an app. With longer pauses, apps on the way may start too.
        EXPECT_TRUE(pause > 90 || apps.size() == 1) << pause;
        // The corner is white only if neither the cover nor the mask has been left over the app.
        EXPECT_EQ(pixel(GuiDisplayIdFront, 0, 0), 0xFFFFFFU) << pause;
    }
}

FIRMWARE_TEST(Desktop, ANameOutranksTheSwitchUntilItsAppEnds) {
    Desktop* desktop = boot();
    exit_delay_ms = 300; // so that the switch settles while the name is pending
    tap(InputKeyOff);
    vesk_thread_set_current_priority(VeskThreadPriorityHighest); // the desktop gets all at once
    for (const char* args : {"1", "2", "3"}) desktop_replace_current_app(desktop, "Kelmo", args);
    // The queue holds three requests and the desktop cannot empty it at this priority, so the
    // fourth is refused. Of the three the newest replaces the others before any has started.
    EXPECT_FALSE(desktop_replace_current_app(desktop, "Kelmo", "4"));
    EXPECT_EQ(starts_within(), Texts{"kelmo 3"});
    press({InputKeyBack});
    // A request by name is used up when its app starts, so once that app ends the switch's
    // position decides again.
    EXPECT_EQ(starts_within(), Texts{"soft_off"});
}

FIRMWARE_TEST(Desktop, APinnedAppIsFollowedByTheSwitchAsItStandsWhenUnpinned) {
    Desktop* desktop = boot();
    desktop_pin_current_app(desktop, true);
    press({InputKeyOff});
    EXPECT_EQ(starts_within(), Texts{});
    // Unpinning only takes over the switch's position; the app in front stays until it ends.
    desktop_pin_current_app(desktop, false);
    EXPECT_EQ(starts_within(), Texts{});
    press({InputKeyBack});
    EXPECT_EQ(starts_within(), Texts{"soft_off"});
    // The next move counts from the position taken.
    press({InputKeyKelmo});
    EXPECT_EQ(starts_within(), Texts{"kelmo"});
}

FIRMWARE_TEST(Desktop, AFailedStartShowsItsReasonAndALockedLoaderIsLeftInPeace) {
    boot();
    press({InputKeyApps});
    EXPECT_EQ(starts_within(), Texts{"message App not found \"apps_menu\""});

    press({InputKeyBack});
    ASSERT_TRUE(loader_lock(start_loader()));
    // Not even the message app can start while the loader is locked, so the desktop must give up.
    // The log is cleared after its last attempts, and any later line from the loader would mean
    // that it is still trying.
    vesk_delay_ms(500);
    clear_log();
    EXPECT_EQ(starts_within(), Texts{});
    EXPECT_FALSE(contains(test::log(), "Loader"));

    loader_unlock(start_loader());
    press({InputKeyOff});
    EXPECT_EQ(starts_within(), Texts{"soft_off"});
}

FIRMWARE_TEST(Desktop, WithoutAnAppItWaitsForTheFirstPosition) {
    start_desktop();
    settle();
    // Without a known position there is no default app, so nothing follows the start-up app until
    // the switch reports.
    press({InputKeyBack});
    EXPECT_EQ(starts_within(500), Texts{"power_on"});
    press({InputKeySettings});
    EXPECT_EQ(starts_within(), Texts{"settings_menu"});
}

FIRMWARE_TEST(Desktop, TheFirstPositionLeavesANamedAppAlone) {
    Desktop* desktop = start_desktop();
    settle();
    desktop_replace_current_app(desktop, "kelmo", "timer");
    vesk_delay_ms(50);
    // This is the switch's first report. It is recorded, but it does not replace an app that was
    // asked for by name.
    press({InputKeyOff});
    EXPECT_EQ(starts_within(), (Texts{"power_on", "kelmo timer"}));
}

} // namespace

const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS{kApps};
