#include <string_view>
#include <vector>

#include "tests/support/firmware_test.h"

namespace {

using Times = std::vector<uint32_t>;

struct Fixture {
    Fixture() {
        vesk_delay_tick(1);
        start = vesk_get_tick();
    }

    void run_for(uint32_t ticks) {
        vesk::LoopTimer end{loop, VeskEventLoopTimerTypeOnce, [this] { loop.stop(); }};
        end.start(ticks);
        loop.run();
    }

    void note_time() { times.push_back(vesk_get_tick() - start); }

    vesk::EventLoop loop;
    uint32_t start;
    Times times;
};

} // namespace

FIRMWARE_TEST(EventLoop, ServesLevelsInTurnAndEdgesOnce) {
    Fixture f;
    std::string order;
    vesk::Inbox<char> letters{f.loop, 4, [&](char c) { order += c; }};
    vesk::Inbox<char> digits{f.loop, 4, [&](char c) { order += c; }};
    vesk::Semaphore bell{10, 1};
    const auto edge = f.loop.watch(bell.handle(), VeskEventLoopEventIn | VeskEventLoopEventFlagEdge,
                                   [&] { order += '!'; });
    for (const char c : {'a', 'b', 'c'}) letters.put(c);
    for (const char c : {'1', '2'}) digits.put(c);
    f.run_for(5);
    EXPECT_EQ(order, "a1b2c");

    for (int i = 0; i < 5; ++i) bell.release();
    f.run_for(5);
    EXPECT_EQ(order, "a1b2c!");
}

FIRMWARE_TEST(EventLoop, ACallbackMayEndItsSubscriptionAndFreeTheObject) {
    for (const VeskEventLoopEvent mode : {VeskEventLoopEvent{0}, VeskEventLoopEventFlagOnce}) {
        struct Context : Fixture {
            VeskEventLoopEvent mode;
        } f;
        f.mode = mode;
        const auto finish = [](void* semaphore, void* context) {
            auto& f = *static_cast<Context*>(context);
            if (f.mode == 0) vesk_event_loop_unsubscribe(f.loop.handle(), semaphore);
            vesk_semaphore_free(static_cast<VeskSemaphore*>(semaphore));
            f.note_time();
        };
        vesk_event_loop_subscribe_semaphore(f.loop.handle(), vesk_semaphore_alloc(1, 1),
                                            VeskEventLoopEventIn | mode, finish, &f);
        f.run_for(5);
        EXPECT_EQ(f.times, Times{0});
    }
}

FIRMWARE_TEST(EventLoop, SeesAFlagThatAnInterruptHasSet) {
    Fixture f;
    vesk::EventFlag flag;
    uint32_t seen = 0;
    const auto watch =
        f.loop.watch(flag.handle(), VeskEventLoopEventIn, [&] { seen = flag.clear(0xFF); });
    test::in_interrupt([&] { flag.set(0x2); });
    EXPECT_EQ(flag.get(), 0u);
    f.run_for(5);
    EXPECT_EQ(seen, 0x2u);
}

FIRMWARE_TEST(EventLoop, ALateTimerSkipsPeriodsAndALateTickCatchesUp) {
    for (const bool use_tick : {false, true}) {
        Fixture f;
        vesk::LoopTimer timer{f.loop, VeskEventLoopTimerTypePeriodic, [&] { f.note_time(); }};
        if (use_tick) {
            f.loop.set_tick(100, [&] { f.note_time(); });
        } else {
            timer.start(100);
        }
        f.loop.pend([] { vesk_delay_tick(350); });
        f.run_for(450);
        EXPECT_EQ(f.times, (use_tick ? Times{350, 350, 350, 400} : Times{350, 400}));
    }
}

FIRMWARE_TEST(EventLoop, TheLastTimerRequestWinsAndKeepsItsInterval) {
    Fixture f;
    vesk::LoopTimer stopped{f.loop, VeskEventLoopTimerTypeOnce, [&] { f.note_time(); }};
    vesk::LoopTimer restarted{f.loop, VeskEventLoopTimerTypeOnce, [&] { f.note_time(); }};
    int turns = 0;
    vesk::LoopTimer never_started{f.loop, VeskEventLoopTimerTypePeriodic, [&] {
                                      if (++turns == 3) never_started.stop();
                                  }};
    stopped.start(10);
    stopped.stop();
    restarted.start(20);
    restarted.restart();
    never_started.restart();
    f.run_for(50);
    EXPECT_EQ(f.times, Times{20});
    EXPECT_EQ(turns, 3);
}

FIRMWARE_TEST(EventLoop, ATimerThatExpiredWhileTheLoopWasBusyObeysWhatWasAskedOfItMeanwhile) {
    // Each timer runs out during a callback that blocks the loop, and that callback then asks
    // something of it: the request wins over the expiry that the loop has not yet handled.
    const struct {
        const char* request;
        Times fired;
    } cases[] = {{"stop", {}}, {"restart", {300}}, {"start", {350}}};
    for (const auto& [request, fired] : cases) {
        Fixture f;
        vesk::LoopTimer timer{f.loop, VeskEventLoopTimerTypeOnce, [&] { f.note_time(); }};
        timer.start(100);
        f.loop.pend([&, request = std::string_view{request}] {
            vesk_delay_tick(200);
            if (request == "stop") timer.stop();
            if (request == "restart") timer.restart();
            if (request == "start") timer.start(150);
        });
        f.run_for(500);
        EXPECT_EQ(f.times, fired) << request;
    }
}

FIRMWARE_TEST(EventLoop, CustomBitsWaitForTheirCallbackAndTheExitSignalStops) {
    vesk::EventLoop loop;
    Times deliveries;
    loop.raise(0x1);
    test::in_interrupt([&] { loop.raise(0x4); });
    loop.on_custom_event([&](uint32_t events) {
        deliveries.push_back(events);
        EXPECT_FALSE(vesk_thread_signal(vesk_thread_get_current(), VeskSignalCustom, nullptr));
        EXPECT_TRUE(vesk_thread_signal(vesk_thread_get_current(), VeskSignalExit, nullptr));
        loop.pend([] { ADD_FAILURE() << "ran after the stop"; });
    });
    loop.run();
    EXPECT_EQ(deliveries, Times{0x5});
}

FIRMWARE_TEST(EventLoop, MisuseIsFatal) {
    vesk::EventLoop loop;
    vesk::Inbox<int> inbox{loop, 1, [](int) {}};
    EXPECT_CRASH(vesk_message_queue_free(inbox.handle()), "vesk_check failed");
    EXPECT_CRASH((void)loop.watch(inbox.handle(), VeskEventLoopEventOut, [] {}),
                 "vesk_check failed");
    EXPECT_CRASH((vesk::Thread{"Other", 512, [&] { loop.run(); }}.start()),
                 "[Other] vesk_check failed");
}
