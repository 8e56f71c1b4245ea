/*
 * Runs the loader service against a small table of test apps and checks what callers can see:
 * status codes, error texts, events, priorities and heap use. Each test starts the service, starts
 * apps by name and waits until the loader is idle again, because a second app is refused while one
 * runs. One app obeys a stop request and the other cannot receive it, so both outcomes of stopping
 * are covered.
 */
#include "applications/services/loader/loader.h"

#include "lib/korvel/korvel.h"
#include "tests/support/firmware_test.h"
#include "vesk_hal/power.h"

namespace {

/// Takes its argument as its priority, and runs until it is told to exit.
int32_t polite_app(void* args) {
    vesk::EventLoop loop;
    const vesk::Record<Loader> loader{"loader"};
    if (args) loader_set_priority(loader.get(), std::stoul(static_cast<const char*>(args)));
    loop.run();
    return -7;
}

// Has no event loop to take a stop request, so it must end by itself, here after 100 ticks, for
// the loader to become idle again.
int32_t deaf_app(void*) {
    vesk_delay_tick(100);
    return 0;
}

// "shared" is the first string here but the second string of an entry in kApps, so starting
// "shared" shows which match wins.
constexpr KorvelInternalApplication kSettingsApps[] = {{deaf_app, "shared", "deaf", 1024}};
constexpr KorvelInternalApplication kApps[] = {{polite_app, "Polite", "polite", 1024},
                                               {polite_app, "Shadowed", "shared", 1024}};

Loader* start_loader() {
    test::start_service(loader_srv, "loader");
    return vesk::Record<Loader>{"loader"}.get();
}

bool wait_for_idle(Loader* loader) {
    std::string name;
    return test::wait_until([&] { return !loader_get_application_name(loader, &name); });
}

} // namespace

constinit const std::span<const KorvelInternalApplication> KORVEL_SETTINGS_APPS{kSettingsApps};
constinit const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS{};
constinit const std::span<const KorvelInternalApplication> KORVEL_DEBUG_APPS{};
constinit const std::span<const KorvelInternalApplication> KORVEL_APPS{kApps};
const char* const KORVEL_AUTORUN_APP_NAME = "";

FIRMWARE_TEST(Loader, AnnouncesAnAppFromStartToEnd) {
    Loader* loader = start_loader();
    std::string events;
    const auto subscription =
        vesk::subscribe<LoaderEvent>(loader_get_pubsub(loader), [&](const LoaderEvent& event) {
            events += vesk::format("%d:%zu ", event.type, event.priority);
        });

    std::string args = "101";
    ASSERT_EQ(loader_start(loader, "polite", args.c_str(), nullptr), LoaderStatusOk);
    // The caller's string changes right after the start, yet 101 is still expected: the app must
    // not depend on this buffer.
    args = "555";
    vesk_delay_tick(5);
    EXPECT_FALSE(loader_set_priority(loader, 1)) << "only the app may";
    EXPECT_EQ(loader_get_priority(loader), 101U);
    EXPECT_FALSE(vesk_hal_power_sleep_available());

    EXPECT_EQ(loader_stop(loader), LoaderStatusOk);
    ASSERT_TRUE(wait_for_idle(loader));
    // Each pair is event type and priority: 10 applies before the app asks for 101, and 0 is back
    // before the closing event of type 2.
    EXPECT_EQ(events, "0:0 3:10 3:101 3:0 2:0 ");
    EXPECT_TRUE(test::contains(test::log(), "App returned: -7"));
    EXPECT_EQ(loader_get_priority(loader), 0U);
    EXPECT_TRUE(vesk_hal_power_sleep_available());
}

FIRMWARE_TEST(Loader, RunsOneAppAtATimeAndSaysWhyNot) {
    Loader* loader = start_loader();
    std::string text;
    EXPECT_EQ(loader_start(loader, "POLITE", nullptr, &text), LoaderStatusErrorUnknownApp);
    EXPECT_EQ(text, "App not found \"POLITE\"");

    EXPECT_EQ(loader_start(loader, "shared", nullptr, &text), LoaderStatusOk);
    EXPECT_EQ(loader_start(loader, "Polite", nullptr, &text), LoaderStatusErrorAppStarted);
    EXPECT_EQ(text, "Loader is locked, please close the \"shared\" first");
    // Shows that the deaf app was chosen, since the polite one stops with LoaderStatusOk.
    EXPECT_EQ(loader_stop(loader), LoaderStatusErrorNoSignalHandler);
    EXPECT_FALSE(loader_lock(loader));
    ASSERT_TRUE(wait_for_idle(loader));

    // With no app running, the lock alone refuses a start. It does not nest: one unlock frees it,
    // and a second one crashes.
    EXPECT_TRUE(loader_lock(loader));
    EXPECT_FALSE(loader_lock(loader));
    EXPECT_EQ(loader_start(loader, "Polite", nullptr, &text), LoaderStatusErrorAppStarted);
    EXPECT_EQ(loader_stop(loader), LoaderStatusErrorAppNotRunning);
    loader_unlock(loader);
    EXPECT_CRASH(loader_unlock(loader), "vesk_check failed");
}

FIRMWARE_TEST(Loader, LeavesNothingOfAnAppBehind) {
    Loader* loader = start_loader();
    const auto run_once = [&] {
        ASSERT_EQ(loader_start(loader, "Polite", "", nullptr), LoaderStatusOk);
        vesk_delay_tick(1);
        EXPECT_EQ(loader_get_priority(loader), 10U);
        loader_stop(loader);
        ASSERT_TRUE(wait_for_idle(loader));
    };
    // Runs once before the heap is measured, so that memory allocated once and kept is not taken
    // for a leak.
    run_once();
    const size_t free_heap = memmgr_get_free_heap();
    for (int i = 0; i < 10; ++i) run_once();
    EXPECT_EQ(memmgr_get_free_heap(), free_heap);
}
