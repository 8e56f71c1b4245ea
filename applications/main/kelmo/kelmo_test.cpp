/// The main app with the real timer service, desktop and system apps, seen by the texts it shows.
#include "applications/main/kelmo/kelmo.h"

#include "applications/main/kelmo/kelmo_theme.h"
#include "applications/services/audio/audio.h"
#include "applications/services/desktop/desktop.h"
#include "applications/services/kelmo_timer/kelmo_timer.h"
#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/low_power/low_power.h"
#include "applications/services/matter/matter.h"
#include "applications/services/status_lights/status_lights.h"
#include "applications/services/time/time_service.h"
#include "applications/services/updater/updater.h"
#include "applications/system/message/message.h"
#include "applications/system/power_on/power_on.h"
#include "applications/system/settings_menu/settings_menu.h"
#include "applications/system/soft_off/soft_off.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/text.h"
#include "tests/support/apps.h"
#include "tests/support/wifi.h"

#include <random>

namespace {

using namespace test;

// The Kelmo app runs beside the real apps that a turn of the mode switch can bring up, so the
// tests can take the screen away from it and give it back.
constexpr KorvelInternalApplication kApps[] = {
    {kelmo_app, "Kelmo", "kelmo", 4096},       {power_on_app, "Power On", "power_on", 2048},
    {soft_off_app, "Off", "soft_off", 2048},   {settings_app, "Settings", "settings_menu", 4096},
    {message_app, "Message", "message", 2048},
};

constexpr InputKey Up = InputKeyUp, Down = InputKeyDown, Ok = InputKeyOk, Back = InputKeyBack,
                   Start = InputKeyStart;

// The temporary record ends with the return, so callers rely on the timer service staying up for
// the whole test.
KelmoTimer* timer() {
    return vesk::Record<KelmoTimer>{RECORD_KELMO_TIMER}.get();
}

/// Returns while the welcome is showing.
void power_on() {
    start_gui();
    start_wifi();
    start_loader();
    start_service(audio_srv, "audio");
    start_service(light_sensor_srv, "light_sensor");
    start_service(low_power_srv, "low_power");
    start_service(status_lights_srv, "status_lights");
    start_service(time_srv, "time");
    start_service(matter_srv, "matter");
    start_service(updater_srv, "updater");
    start_service(kelmo_timer_srv, "kelmo_timer");
    start_service(desktop_srv, "desktop");
    // Gives the desktop time to put up its welcome, which `boot` dismisses and one test leaves
    // standing.
    vesk_delay_ms(1000);
}

// Joins the texts with single spaces in the order `texts` gives them, so that one expected string
// can run across several neighbouring widgets, as "1 0 /2" does.
std::string shown(GuiDisplayId display = GuiDisplayIdFront) {
    std::string all;
    for (const std::string& text : texts(root(display))) all += (all.empty() ? "" : " ") + text;
    return all;
}

// Waits up to six seconds for the text and then reads the screen once more for the verdict. A
// running clock can therefore be tested with an exact time that it is still to reach.
testing::AssertionResult shows(std::string_view text, GuiDisplayId display = GuiDisplayIdFront) {
    wait_until([&] { return contains(shown(display), text); }, 6000);
    return contains(shown(display), text);
}

testing::AssertionResult shows_start_menu() {
    return shows("Start Setup", GuiDisplayIdBack);
}

void boot() {
    power_on();
    tap(Back);
    EXPECT_TRUE(shows_start_menu());
    vesk_delay_ms(500);
}

KelmoTimerRunInfo run_info() {
    KelmoTimerRunInfo info;
    kelmo_timer_get_run_info(timer(), &info);
    return info;
}

KelmoTimerProfile profile() {
    KelmoTimerProfile stored;
    kelmo_timer_get_profile(timer(), KelmoTimerProfileIdKelmo, &stored);
    return stored;
}

// The time left goes into both the simple and the interval part, and `type` decides which one
// counts. The interval part is at `index` in a run of three cycles with ten minutes of work. Even
// indexes are work and odd ones rest, so the run has the indexes 0 to 4.
KelmoTimerSnapshot snapshot(KelmoTimerSnapshotType type, uint32_t left_s = 0, uint32_t index = 0) {
    return {type,
            {"00000000-0000-0000-0000-000000000007"},
            {left_s * 1000},
            {{index, 600'000, left_s * 1000}, {600'000, 300'000, 3}},
            {"kelmo", true}};
}

void send(KelmoTimerSnapshot sent) {
    // Keeps the timestamps of two sends in a row apart, so that the later snapshot is also the
    // newer one.
    vesk_delay_ms(5);
    sent.timestamp_ms = kelmo_timer_common_now_ms();
    kelmo_timer_set_snapshot(timer(), &sent);
}

FIRMWARE_TEST(Kelmo, LeadsThroughEveryPhaseOfAnIntervalTimer) {
    boot();
    press({Start});
    EXPECT_TRUE(shows("WORK 20m REST 5m"));
    EXPECT_TRUE(shows("20:00 LEFT"));
    // Two steps up and one down leave one step of five minutes: 20:00 becomes 25:00. Start then
    // pauses the timer.
    press({Up, Up, Down, Start});
    EXPECT_TRUE(shows("25:00 LEFT PAUSED"));
    press({Ok, Up, Back}); // only Back does something while paused
    EXPECT_TRUE(shows("24:59 LEFT"));
    // Thirty full steps from 24:59 would give 2:54:59. The expected 2:50:00 is 25:00 plus 29 steps
    // of five minutes.
    for (int step = 0; step < 30; ++step) tap(Up);
    EXPECT_TRUE(shows("2:50 00 LEFT"));

    // Index 1 is the first rest, with one second left. When it ends, index 2 waits as work: one
    // rest of two is done, and the prompt asks for KELMO.
    send(snapshot(KelmoTimerSnapshotTypeInterval, 1, 1));
    EXPECT_TRUE(shows("1 0 /2"));
    EXPECT_TRUE(shows("Start KELMO"));
    press({Start});
    EXPECT_TRUE(shows("10:00 LEFT"));
    // Index 2 is running, and each Ok passes one interval: 2, 3 and 4. After the last one the
    // finish screen counts all three cycles.
    press({Ok, Ok, Ok});
    EXPECT_TRUE(shows("3/3 Well done!"));
    press({Start});
    EXPECT_TRUE(shows_start_menu());
}

FIRMWARE_TEST(Kelmo, SetupSavesWhatWasChosen) {
    boot();
    press({Up, Ok, Ok, Up, Ok, Up, Ok}); // work: 25 minutes
    press({Down, Ok, Back, Back});       // the mode is opened and left as it is
    EXPECT_EQ(profile().timer_config.interval.work_time_ms, 25 * 60'000U);

    press({Ok, Ok, Down, Ok, Up, Ok, Down, Ok, Back}); // a countdown, five minutes below default
    press({Up, Ok, Up, Back});                         // Back chooses a theme, too
    press({Up, Ok, Ok, Down, Ok, Back});
    EXPECT_TRUE(shows("Timer Simple > Theme > Smart home Off"));

    // Read after the last choice, so the checks below also prove that saving one setting keeps
    // those saved before it.
    const KelmoTimerProfile stored = profile();
    EXPECT_EQ(stored.timer_config.simple.total_time_ms, 15 * 60'000U);
    EXPECT_STREQ(stored.app_config.theme_name, "keep_out");
    EXPECT_STREQ(stored.metadata.title, "KELMO");
}

FIRMWARE_TEST(Kelmo, ATimerFromOutsideInterruptsAnySceneAndDropsEdits) {
    boot();
    // Each way stops at another place in the menus, some in the middle of a choice. The snapshot
    // must replace that scene with the timer, and the end of the timer must lead to the start
    // menu, not back to the scene.
    const auto interrupt = [](std::initializer_list<InputKey> way) {
        press(way);
        send(snapshot(KelmoTimerSnapshotTypeSimple, 100));
        EXPECT_TRUE(shows("01:39 LEFT"));
        send(snapshot(KelmoTimerSnapshotTypeNotStarted));
        EXPECT_TRUE(shows_start_menu());
    };
    interrupt({Start});
    interrupt({Up, Ok, Ok, Ok, Down});
    interrupt({Up, Ok, Up, Ok, Up});
    interrupt({Up, Ok, Up, Ok, Ok, Down});
    // A timestamp of zero means that none of the half-made choices has been stored.
    EXPECT_EQ(profile().timestamp_ms, 0);
}

FIRMWARE_TEST(Kelmo, ATimerFromOutsideWaitsForTheScreenWithoutHoldingUpTheService) {
    power_on();
    send(snapshot(KelmoTimerSnapshotTypeSimple, 100));
    // The welcome still holds the screen, yet the service must have taken the snapshot and be
    // counting.
    vesk_delay_ms(10'000);
    EXPECT_EQ(run_info().state, KelmoTimerStateWork);

    clear_log();
    tap(InputKeySettings);
    // Of 100 seconds 87 are left: ten went by in the wait above, and the rest until the app was
    // up.
    EXPECT_TRUE(shows("01:27 LEFT"));
    // The first and the last match are at the same place only if the app was started no more than
    // once.
    EXPECT_EQ(log().find("Starting Kelmo"), log().rfind("Starting Kelmo"));

    // The app that leaves for the old timer must not stop the new one.
    send(snapshot(KelmoTimerSnapshotTypeNotStarted));
    send(snapshot(KelmoTimerSnapshotTypeSimple, 50));
    EXPECT_TRUE(shows("00:47 LEFT"));
    // Back must end the timer in the service as well as the app, which uncovers the settings
    // because the switch still stands there.
    press({Back});
    EXPECT_TRUE(shows("SETTINGS"));
    EXPECT_EQ(run_info().state, KelmoTimerStateIdle);
}

FIRMWARE_TEST(Kelmo, OfABurstOfChangesTheFirstAndTheLastArePublished) {
    boot();
    std::vector<uint32_t> published;
    // Declared after `published`, the subscription is destroyed before the vector that its
    // callback writes to.
    const auto subscription = vesk::subscribe<KelmoTimerEvent>(
        kelmo_timer_get_pubsub(timer()), [&](const KelmoTimerEvent& event) {
            if (event.type == KelmoTimerEventTypeSnapshotCreated) {
                published.push_back(event.snapshot_created.snapshot.simple.time_left_ms / 1000);
            }
        });
    // Ten sends only milliseconds apart, each with its own time left, so the recorded values tell
    // which ones got through: the first at once, and of the others only the newest.
    for (uint32_t left_s = 101; left_s <= 110; ++left_s) {
        send(snapshot(KelmoTimerSnapshotTypeSimple, left_s));
    }
    vesk_delay_ms(1000);
    // After a second of quiet a single change must come through again and not be taken for part of
    // the burst.
    send(snapshot(KelmoTimerSnapshotTypeSimple, 200));
    vesk_delay_ms(1000);
    EXPECT_EQ(published, (std::vector<uint32_t>{101, 110, 200}));
}

FIRMWARE_TEST(Kelmo, OnlySoundThemesInTheirOwnFolderAreRead) {
    Storage* storage = start_storage();
    const auto install = [&](const std::string& name, const std::string& json) {
        const std::string folder = "/ext/apps_assets/kelmo/themes/" + name;
        storage_simply_mkdir(storage, folder.c_str());
        storage_write_file(storage, (folder + "/theme.json").c_str(), json);
    };
    storage_write_file(storage, "/ext/p.png", "");
    // Has the same order as the default theme, 0, so the name decides and "a" comes before
    // "kelmo". Folder "b" has no order and must come last.
    install("a", R"({"order":0,"bg_path":"/ext/p.png"})");
    install("b", R"({"bg_path":"/ext/p.png"})");
    // This folder and the next have order -1, so either would take the first place if it were
    // wrongly accepted. One names a picture that does not exist, the other a file that exists but
    // is no picture.
    install("c", R"({"order":-1,"bg_path":"/ext/missing.png"})");
    install("d", R"({"order":-1,"bg_path":"/ext/apps_assets/kelmo/themes/d/theme.json"})");
    install("e", "{");

    const ThemePickerModel themes = kelmo_theme_read_all();
    EXPECT_EQ(themes[0].name, "a");
    EXPECT_EQ(themes[1].name, "kelmo");
    EXPECT_EQ(themes.back().name, "b");
    // The first three folders exist but have unusable contents. Most of the other names would lead
    // to the good theme "a" if they were simply put into a path.
    for (const char* name : {"c", "d", "e", "", "../themes/a", "a/", "..\\themes\\a"}) {
        EXPECT_FALSE(kelmo_theme_read(name)) << name;
    }
}

void send_random_snapshot(std::minstd_rand& random) {
    constexpr const char* kThemes[] = {"kelmo", "on_air", "missing"};
    const auto type = static_cast<KelmoTimerSnapshotType>(random() % 4);
    // Half of the timers have at most two seconds left, so that many run out during the test.
    const uint32_t left_s = random() % 2 ? random() % 3 : random() % 600;
    // Three times in four the index fits the usual three cycles, 0 to 4. Otherwise it goes up to
    // 68, the last index of a run of 35 cycles, and may lie far beyond the end of the run that is
    // sent with it.
    KelmoTimerSnapshot sent = snapshot(type, left_s, random() % 4 ? random() % 5 : random() % 69);
    sent.common.is_paused = random() % 4 == 0;
    sent.interval.config.cycles_count = random() % 4 ? 3 : 2 + random() % 34;
    sent.interval.config.is_autostart_enabled = random() % 3 == 0;
    sent.app_config.is_show_work_only_enabled = random() % 2;
    text_copy(sent.app_config.theme_name, kThemes[random() % 3]);
    send(sent);
}

/// Ends on the start menu, and returns the free heap there.
size_t play_at_random(std::minstd_rand& random, int steps) {
    // A value is as likely as it is often listed: Up, Ok and Start each come up twice in eight,
    // Down and Back once.
    constexpr InputKey kKeys[] = {Up, Up, Down, Ok, Ok, Start, Start, Back};
    constexpr InputKey kPositions[] = {InputKeyKelmo, InputKeyKelmo, InputKeyCustom,
                                       InputKeyOff,   InputKeyApps,  InputKeySettings};
    constexpr uint32_t kPausesMs[] = {0, 0, 1, 5, 20, 20, 100, 100, 700, 2100};
    for (int step = 0; step < steps; ++step) {
        // Of a hundred steps about eighty are keys, ten snapshots, five turns of the mode switch
        // and five changes of the Matter switch.
        if (const auto dice = random() % 100; dice < 80) {
            tap(kKeys[random() % std::size(kKeys)]);
        } else if (dice < 90) {
            send_random_snapshot(random);
        } else if (dice < 95) {
            tap(kPositions[random() % std::size(kPositions)]);
        } else {
            const MatterSwitchState state =
                random() % 2 ? MatterSwitchStateOn : MatterSwitchStateOff;
            vesk_state_set(matter_get_switch_state(vesk::Record<Matter>{"matter"}.get()), &state);
        }
        // With no pause the next input can arrive in the middle of a scene change. The longest one
        // outlasts the two seconds of the progress scene.
        vesk_delay_ms(kPausesMs[random() % std::size(kPausesMs)]);
    }
    // Takes the screen away from whatever is left over and ends on the Kelmo position, so that
    // both rounds are measured in the same state.
    for (const InputKey position : {InputKeyOff, InputKeySettings, InputKeyKelmo}) {
        vesk_delay_ms(2000);
        tap(position);
    }
    vesk_delay_ms(5000);
    EXPECT_TRUE(shows_start_menu());
    EXPECT_EQ(run_info().state, KelmoTimerStateIdle);
    return memmgr_get_free_heap();
}

FIRMWARE_TEST(Kelmo, SurvivesRandomUseWithoutLeaking) {
    boot();
    // The standard fixes the sequence of this generator, so the seed gives the same choices in
    // every run.
    std::minstd_rand random{11};
    // The first round fills the caches of images and fonts.
    const size_t free_before = play_at_random(random, 1500);
    // The second round is longer, and may end with at most 1024 bytes less than the first. A leak
    // of one byte a step would already come to 2500.
    EXPECT_GE(play_at_random(random, 2500) + 1024, free_before);
}

} // namespace

const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS{kApps};
