/*
 * Tests the launcher and the apps menu from the outside: they put app files on the storage, open
 * an app through the loader, press keys and compare the texts on the front display with the
 * expected ones. The helpers poll, because a start or a key press takes effect some time later.
 * start_services() has to run before open(), which needs the loader and the services that the apps
 * use. Between two runs has_ended() waits until the loader is free again.
 */
#include "lib/js_app_launcher/js_app_launcher.h"

#include "applications/services/canvas/canvas.h"
#include "applications/services/light_sensor/light_sensor.h"
#include "applications/services/low_power/low_power.h"
#include "applications/system/apps_menu/apps_menu.h"
#include "lib/toolbox/json.h"
#include "sim/chips/card.h"
#include "tests/support/apps.h"
#include "tests/support/js_runner.h"
#include "vesk_hal/nvm.h"

// The third field is the name by which open() starts the app.
constexpr KorvelInternalApplication kApps[]{
    {apps_menu_app, "AppsMenu", "apps_menu", 2048},
    {js_app_launcher_app, "JsAppLauncher", "js_app_launcher", 4096},
};
const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS{kApps};

namespace {

using test::press;
using test::Texts;

const Texts kStartScreen{"Demo", "Start", "Setup"};

void start_services() {
    test::start_js_runner();
    test::start_loader();
    test::start_service(light_sensor_srv, "light_sensor");
    test::start_service(low_power_srv, "low_power");
    test::start_service(canvas_service_start, "canvas");
    apps_menu_on_system_start();
}

void open(const char* app, const char* argument = nullptr) {
    ASSERT_EQ(loader_start(test::start_loader(), app, argument, nullptr), LoaderStatusOk);
}

/// Without the cursors and arrows.
Texts front() {
    Texts texts = test::texts(test::root(GuiDisplayIdFront));
    // A first byte with its top bit set begins a non-ASCII character, so "Loading..." (0x4C) stays
    // and an arrow glyph goes. An empty text stays too, since its text[0] is the terminating zero.
    std::erase_if(texts, [](const std::string& text) { return text[0] & 0x80; });
    return texts;
}

// The whole list must match, in order. On a timeout the display is read once more, so the printed
// texts can be newer than the last ones compared.
testing::AssertionResult shows(const Texts& expected) {
    if (test::wait_until([&] { return front() == expected; })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "shows " << testing::PrintToString(front());
}

bool has_ended() {
    std::string name;
    // The loader reports a name as long as an app runs. Waiting for that to stop lets the next
    // open() succeed.
    return test::wait_until(
        [&] { return !loader_get_application_name(test::start_loader(), &name); });
}

FIRMWARE_TEST(JsAppLauncher, AnAppThatDoesNotLoadShowsWhyAndIsNotRunning) {
    start_services();
    test::put_app("future", ";", R"("api_version": "999.0.0",)");
    test::put_app("odd");
    test::put_file("/ext/user_assets/odd/appmeta/settings.json", "{}");
    // The second argument leads by a path to the folder of an app that exists, and still has to
    // give the same text as an absent app.
    for (const auto& [argument, text] :
         {std::pair{"absent+", "App loading failed,\nreinstall it."},
          {"../user_assets/odd", "App loading failed,\nreinstall it."},
          {"future", "App incompatible,\nupdate firmware."},
          {"odd+", "Settings file\nis invalid."}}) {
        open("js_app_launcher", argument);
        EXPECT_TRUE(shows({text}));
        std::string id;
        EXPECT_EQ(js_app_launcher_get_running_app_id(&id), JsAppLauncherStatusNotRunning);
        press({InputKeyBack});
        ASSERT_TRUE(has_ended());
    }
}

/// The web server asks which app runs, and must not wait with a card that stalls the launcher.
FIRMWARE_TEST(JsAppLauncher, AskingForTheRunningAppWaitsForItsLoadingOnlySoLong) {
    start_services();
    test::put_app("demo");
    auto& card = sim::get<sim::Card>();
    // Set before the launcher is opened, so that its loading is what stalls and the query below
    // finds it unfinished.
    card.set_fault(sim::Card::Fault::Stall);
    open("js_app_launcher", "demo");
    std::string id;
    const uint32_t asked = vesk_get_tick();
    EXPECT_EQ(js_app_launcher_get_running_app_id(&id), JsAppLauncherStatusTimeout);
    EXPECT_LE(vesk_get_tick() - asked, 1100U);
    EXPECT_EQ(id, "");

    card.set_fault(sim::Card::Fault::None);
    // Any status but Timeout ends the wait: what counts is that loading is over, not how it went.
    EXPECT_TRUE(test::wait_until(
        [&] { return js_app_launcher_get_running_app_id(&id) != JsAppLauncherStatusTimeout; },
        120'000));
}

FIRMWARE_TEST(JsAppLauncher, EveryEndOfARunLeadsBackToTheStartScreen) {
    start_services();
    Input* const input = vesk::Record<Input>{"input"}.get();
    // The timer keeps the script alive for a moment, so that "Loading..." can be seen before the
    // run ends by itself. The heap of 1 KiB is for the large script further down.
    test::put_app("demo", "setTimeout(Date, 100)", R"("heap_size_kib": 1,)");
    // Held across the launch. If its release counted as a Back, the launcher would close and the
    // next OK would find no start screen.
    input_key_press(input, InputKeyBack);
    vesk_delay_ms(20);
    open("js_app_launcher", "demo");
    EXPECT_TRUE(shows(kStartScreen));
    input_key_release(input, InputKeyBack); // It went down before the launcher was there.

    press({InputKeyOk});
    EXPECT_TRUE(shows({"Loading..."}));
    EXPECT_TRUE(shows(kStartScreen));

    std::string large;
    while (large.size() < 2000) large += "x=>x;";
    // The three scripts take the three branches of to_launcher_error(): a parse error, a full heap
    // (2000 / 5 = 400 arrow functions in 1 KiB) and the default. One Back is enough each time,
    // because the error scene has replaced the run scene.
    for (const auto& [script, text] :
         {std::pair<std::string, const char*>{"let 1", "Syntax error,\ncheck script."},
          {large, "App crashed,\nsee device logs."},
          {"", "App loading failed,\nreinstall it."}}) {
        test::put_file("/ext/user_assets/demo/scripts/main.js", script);
        press({InputKeyOk});
        EXPECT_TRUE(shows({text}));
        press({InputKeyBack});
        EXPECT_TRUE(shows(kStartScreen));
    }

    test::put_file("/ext/user_assets/demo/scripts/main.js", "listen('input', Date); for (;;);");
    // This short Back goes to the script and must leave the run scene up.
    press({InputKeyOk, InputKeyBack});
    EXPECT_TRUE(shows({"Loading..."}));
    // The key is released only after the start screen is back, so it is the long press, not the
    // release, that ends the endless script.
    input_key_press(input, InputKeyBack);
    EXPECT_TRUE(shows(kStartScreen));
    input_key_release(input, InputKeyBack);

    press({InputKeyUp, InputKeyOk});
    EXPECT_TRUE(shows({"This app has\nno settings."}));
    press({InputKeyBack, InputKeyBack});
    EXPECT_TRUE(has_ended());
}

FIRMWARE_TEST(JsAppLauncher, SetupFlattensGroupsMasksSecretsAndSavesAtOnce) {
    start_services();
    test::put_app("demo");
    test::put_file("/ext/user_assets/demo/appmeta/settings.json", test::schema(R"(
        "n": {"label": "Any", "type": "integer", "default": 7},
        "g": {"label": "Group", "type": "group", "fields": {
            "key": {"label": "Key", "type": "string", "default": "hush", "sensitive": true},
            "at": {"label": "At", "type": "time", "default": "07:05"}}})"));
    open("js_app_launcher", "demo");
    EXPECT_TRUE(shows(kStartScreen));
    // Up and OK open Setup. The next OK, Up and OK edit the first row and raise it from 7 to 8.
    press({InputKeyUp, InputKeyOk, InputKeyOk, InputKeyUp, InputKeyOk});

    EXPECT_TRUE(shows({"Any", "8", "Key", "***", "At", "07:05"}));
    const auto file =
        storage_read_file(test::start_storage(), "/ext/apps_data/jsrunner/demo.settings.json", 999);
    // Setup is still open here, so the 8 was written by the change itself and not on leaving the
    // scene.
    EXPECT_EQ(Json::parse(file.value_or(""))["values"]["n"].as_int(), 8);
}

FIRMWARE_TEST(AppsMenu, ListsDebugAppsOnlyInDebugMode) {
    start_services();
    test::put_app("demo", ";", R"("debug": true,)");
    vesk_hal_nvm_reset_flag(VeskHalNvmFlagDebug);
    open("apps_menu");
    EXPECT_TRUE(shows({"APPS"}));
    press({InputKeyOk});
    EXPECT_TRUE(shows({"No apps yet, go to\nhttp://10.0.4.20"}));
    // The flag changes while the empty list is on the screen, so the test leaves the list and
    // enters it anew before it expects the app.
    vesk_hal_nvm_set_flag(VeskHalNvmFlagDebug);
    press({InputKeyBack, InputKeyBack, InputKeyStart});
    EXPECT_TRUE(shows({"Demo"}));
}

FIRMWARE_TEST(AppsMenu, AListTooLongForTheHeapIsCutShort) {
    start_services();
    for (int i = 0; i < 80; ++i) test::put_app(std::to_string(i));
    // Takes up all but about 600 KiB of the heap: with 1000 KiB free, the ballast is 400 KiB. The
    // list must then be cut short and still show its first row.
    const std::vector<char> ballast(memmgr_get_free_heap() - 600 * 1024);
    open("apps_menu");
    EXPECT_TRUE(shows({"APPS"}));
    press({InputKeyOk});
    EXPECT_TRUE(test::wait_until([] { return test::contains(test::log(), "No room to list 79"); }));
    EXPECT_EQ(front().at(0), "Demo");
}

} // namespace
