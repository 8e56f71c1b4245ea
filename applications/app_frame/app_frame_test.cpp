/*
 * Runs a small app on its own thread against the GUI and checks what its scenes report. Scenes
 * write their entering, leaving and events to a journal that the test owns; a test presses keys or
 * sends signals, waits for things to settle and compares the new lines. Together the tests cover
 * the order of scene changes, the dropping of late events, sending under the GUI lock and the
 * release of memory.
 */
#include "applications/app_frame/app_frame.h"

#include "tests/support/firmware_test.h"
#include "tests/support/gui.h"

namespace {

using namespace test;

// The ids index `kScenes`, so the rows there must keep this order.
enum : uint32_t { SceneIdMenu, SceneIdQuestion, SceneIdCounter, SceneIdDetour };

struct DemoApp : App {
    DemoApp(std::span<const SceneArray> scenes, Texts& log) : App{scenes}, journal{log} {}

    // Refers to the journal in `Demo`, so the lines outlast the app, including those written while
    // it shuts down.
    Texts& journal;
    // Kept here because each visit to the menu builds a new `MenuScene`.
    uint32_t focus = 0;
};

struct Journaled : AppScene<DemoApp> {
    // This runs before the body of the derived constructor, which is why "detour enter" precedes
    // "detour built".
    Journaled(DemoApp& owner, std::string title) : AppScene{owner}, name{std::move(title)} {
        note("enter");
    }
    ~Journaled() override { note("exit"); }

    void on_event(uint32_t code) override { note(std::to_string(code)); }
    void on_about_to_exit() override { note("warned"); }
    void note(const std::string& what) { app.journal.push_back(name + " " + what); }

    std::string name;
};

struct MenuScene : Journaled {
    explicit MenuScene(DemoApp& owner) : Journaled{owner, "menu"} {
        show_submenu(*this,
                     {{"Erase", [this] { app.next_scene(SceneIdQuestion, "ERASE"); }},
                      {"Count", [this] { app.next_scene(SceneIdDetour, "COUNT"); }}},
                     &app.focus);
    }
};

struct QuestionScene : Journaled {
    explicit QuestionScene(DemoApp& owner) : Journaled{owner, "question"} {
        // No `on_cancel` is given, so Cancel goes the way of the Back key.
        show_dialog(*this,
                    {.text = "Sure?", .confirm = "Erase", .on_confirm = [this] { note("erase"); }});
    }
};

struct CounterScene : Journaled {
    explicit CounterScene(DemoApp& owner) : Journaled{owner, "counter"} {
        on_keys({InputKeyStart}, [this] { note("start"); });
        // Due in the same turn: only the first may act.
        after(1000, [this] { app.return_to_scene(SceneIdMenu); });
        after(1000, [this] { note("late"); });
    }
    // Back is swallowed, so only the timer leads out of this scene.
    bool on_back() override { return true; }
};

struct DetourScene : Journaled {
    explicit DetourScene(DemoApp& owner) : Journaled{owner, "detour"} {
        // Only asks: the constructor runs to its end, and "built" is noted before the scene is
        // left.
        app.replace_scene(SceneIdCounter);
        note("built");
    }
};

constexpr Scene kRows[] = {make_scene<MenuScene>(), make_scene<QuestionScene>(),
                           make_scene<CounterScene>(), make_scene<DetourScene>()};
constexpr SceneArray kScenes[] = {&kRows[0], &kRows[1], &kRows[2], &kRows[3]};

/// The app, running on a thread of its own.
struct Demo {
    // The app lives on the stack of the new thread, so `app` may be used only while that thread
    // runs. The pause gives it time to enter its first scene.
    explicit Demo(std::vector<uint32_t> first = {SceneIdMenu})
        : thread{"Demo", 4096, [this, first] {
                     DemoApp running{kScenes, journal};
                     app = &running;
                     running.show_nav_bar(nullptr, "DEMO");
                     running.next_scenes(first);
                     running.run();
                 }} {
        start_gui();
        thread.start();
        vesk_delay_ms(300);
    }
    ~Demo() { signal(VeskSignalExit); }

    bool signal(uint32_t code) { return vesk_thread_signal(thread.handle(), code, nullptr); }
    // Empties the journal as it reads it, so each call returns just the lines since the last one.
    Texts news() {
        settle();
        return std::exchange(journal, {});
    }
    std::string header() const { return texts(app->nav_bar()).at(0); }

    Texts journal;
    DemoApp* app = nullptr;
    vesk::Thread thread;
};

FIRMWARE_TEST(AppFrame, BackLeadsDownTheStackAndOutOfTheApp) {
    Demo demo{{SceneIdMenu, SceneIdQuestion}};
    // The menu lies below on the stack but has not been built, so it has no line yet.
    EXPECT_EQ(demo.news(), Texts{"question enter"});
    press({InputKeyUp, InputKeyOk}); // Cancel
    EXPECT_EQ(demo.news(), (Texts{"question exit", "menu enter"}));
    press({InputKeyBack});
    EXPECT_EQ(demo.news(), Texts{"menu exit"});
    EXPECT_TRUE(demo.thread.stopped());
    EXPECT_TRUE(root(GuiDisplayIdBack)->children().empty());
}

FIRMWARE_TEST(AppFrame, AScenesKeysTimersAndLocationEndWithIt) {
    Demo demo;
    demo.news();
    // Up moves the focus from Erase to Count. Back then leaves no line, since the counter swallows
    // it, and Start reaches the scene's own key handler.
    press({InputKeyUp, InputKeyOk, InputKeyBack, InputKeyStart});
    EXPECT_EQ(demo.news(), (Texts{"menu exit", "detour enter", "detour built", "detour exit",
                                  "counter enter", "counter start"}));
    EXPECT_NE(demo.header().find("COUNT"), std::string::npos);

    vesk_delay_ms(1000);
    // Both timers were due, yet "late" is missing: the first one's change of scene ended the visit
    // to which the second was addressed.
    EXPECT_EQ(demo.news(), (Texts{"counter exit", "menu enter"}));
    EXPECT_EQ(demo.header(), "DEMO");
    press({InputKeyStart}); // the menu has found its place again
    // The first line is "menu exit"; the second shows that Start chose Count, the focus remembered
    // in the app.
    EXPECT_EQ(demo.news().at(1), "detour enter");
}

FIRMWARE_TEST(AppFrame, ADoubledOkDoesNotAnswerTheQuestionThatItOpened) {
    Demo demo;
    demo.news();
    // Keeps the app busy, so that both taps reach the menu before the first is acted on. The
    // second is then addressed to a visit that has ended, while the code 7, sent through the app,
    // reaches the new scene.
    demo.app->post([] { vesk_delay_ms(50); });
    tap(InputKeyOk);
    tap(InputKeyOk);
    demo.app->send_custom_event(7);
    settle();
    EXPECT_EQ(demo.news(), (Texts{"menu exit", "question enter", "question 7"}));
}

FIRMWARE_TEST(AppFrame, ASenderThatHoldsTheGuiLockNeverWaitsAndNothingIsLost) {
    Demo demo;
    demo.news();
    Texts expected;
    {
        const GuiLock lock;
        // The app now waits for the lock that this thread holds. If sending waited for the app in
        // turn, the loop below would never finish.
        demo.app->post([] { const GuiLock blocked; });
        settle();
        for (uint32_t code = 0; code < 200; ++code) {
            demo.app->send_custom_event(code);
            expected.push_back("menu " + std::to_string(code));
        }
    }
    EXPECT_EQ(demo.news(), expected);
}

FIRMWARE_TEST(AppFrame, SignalsWarnAndStopTheAppWhichLeavesNothingBehind) {
    const auto visit = [] {
        Demo demo;
        press({InputKeyOk});
        demo.news();
        // `handle_signal` answers false for signals that it does not know.
        EXPECT_FALSE(demo.signal(VeskSignalCustom));
        EXPECT_TRUE(demo.signal(VeskSignalAboutToExit));
        EXPECT_EQ(demo.news(), Texts{"question warned"});
        EXPECT_TRUE(demo.signal(VeskSignalExit));
        EXPECT_EQ(demo.news(), Texts{"question exit"});
    };
    // Only the second visit is measured, so what the first leaves cached does not count as a loss.
    visit(); // fills the caches
    const size_t before = memmgr_get_free_heap();
    visit();
    EXPECT_EQ(memmgr_get_free_heap(), before);
}

} // namespace
