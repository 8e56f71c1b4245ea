/*
 * Tests queues, locks, flags, streams, timers, records, observers and calls between threads, often
 * down to the exact tick. The usual pattern is to start a thread, sleep briefly so that it reaches
 * its wait, then act and check what it did. Many of those threads use the test's local variables
 * by reference, so they must be done with them before the test returns.
 */
#include <vector>

#include "lib/bytes/bytes.h"
#include "tests/support/firmware_test.h"

FIRMWARE_TEST(MessageQueue, KeepsOrderAndTellsWhyItFailed) {
    vesk::Queue<int> queue{2};
    int value = 3;
    queue.put(1);
    queue.put(2);
    // Two puts have filled the queue. Without a time-out the error is a lack of room; with one,
    // below, it is the time-out.
    EXPECT_EQ(vesk_message_queue_put(queue.handle(), &value, 0), VeskStatusErrorResource);
    // Begins the measurement just after a tick, so the wait takes 10 whole ticks.
    vesk_delay_tick(1);
    const uint32_t start = vesk_get_tick();
    EXPECT_EQ(vesk_message_queue_put(queue.handle(), &value, 10), VeskStatusErrorTimeout);
    EXPECT_EQ(vesk_get_tick() - start, 10u);

    EXPECT_EQ(vesk_message_queue_peek(queue.handle(), &value, 0), VeskStatusOk);
    // The peek left the item in place, so the get returns the same 1.
    EXPECT_EQ(queue.get(), value);
    test::in_interrupt([&] {
        // An interrupt may not ask to wait; with a time-out of 0 the put works, as the get has
        // freed a place.
        EXPECT_EQ(vesk_message_queue_put(queue.handle(), &value, 1), VeskStatusErrorParameter);
        queue.put(4, 0);
    });
    EXPECT_EQ(queue.get(), 2);

    // The queue holds 4 and 5 now, so the sender blocks with 6. The reset drops both and must also
    // let the sender in, or the last get would find nothing.
    queue.put(5);
    vesk::start_detached("Sender", 512, [&] { queue.put(6); });
    vesk_delay_ms(1);
    queue.reset();
    EXPECT_EQ(queue.get(10), 6);
}

FIRMWARE_TEST(Mutex, BelongsToItsHolder) {
    vesk::Mutex normal, recursive{VeskMutexTypeRecursive};
    const vesk::Lock held{normal}, outer{recursive};
    // A normal mutex does not let even its own holder in again, while the recursive one below
    // does.
    EXPECT_EQ(vesk_mutex_acquire(normal.handle(), 5), VeskStatusErrorTimeout);
    { const vesk::Lock inner{recursive}; }

    vesk::Thread other{"Other", 512, [&] {
                           EXPECT_EQ(vesk_mutex_release(normal.handle()), VeskStatusErrorResource);
                           // The inner lock is gone, but `outer` still holds the mutex, so another
                           // thread cannot have it yet.
                           EXPECT_FALSE(recursive.acquire(5));
                       }};
    other.start();
    // Refused even with a time-out of 0, and with a different error from a mutex that is merely
    // taken.
    test::in_interrupt(
        [&] { EXPECT_EQ(vesk_mutex_acquire(normal.handle(), 0), VeskStatusErrorISR); });
    other.join();
}

FIRMWARE_TEST(Mutex, LendsItsWaitersPriorityToTheHolder) {
    vesk::Mutex mutex;
    bool done = false;
    VeskThreadPriority afterwards{};
    vesk::Thread low{"Low", 512,
                     [&] {
                         {
                             const vesk::Lock lock{mutex};
                             vesk_delay_ms(5);
                         }
                         afterwards = vesk_thread_get_current_priority();
                     },
                     VeskThreadPriorityLowest};
    // Outranks `low` and keeps the processor busy until `done`. Unless the waiting test lends its
    // priority, `low` cannot finish its 5 ms and unlock.
    vesk::Thread hog{"Hog", 512,
                     [&] {
                         while (!done) vesk_delay_us(100);
                     },
                     VeskThreadPriorityLow};
    low.start();
    vesk_delay_ms(1);
    hog.start();

    // The extra parentheses keep the comma from splitting the macro's argument. The lock is a
    // temporary, so it ends with this statement.
    EXPECT_TRUE((vesk::TryLock{mutex, 20}));
    done = true;
    low.join();
    // The loan must end with the unlock, so `low` is back at its own priority.
    EXPECT_EQ(afterwards, VeskThreadPriorityLowest);
}

FIRMWARE_TEST(EventFlag, OneSetSatisfiesEveryWaiterBeforeItsBitsAreCleared) {
    vesk::EventFlag flag;
    std::vector<uint32_t> results;
    for (const uint32_t options : {VeskFlagWaitAll, VeskFlagWaitAny}) {
        vesk::start_detached("Waiter", 512,
                             [&, options] { results.push_back(flag.wait(0x3, options)); });
    }
    vesk_delay_ms(1);
    // Both waiters want 0x3. If the first cleared those bits as it woke, the second would miss
    // them; here both are served and only 0x4 is left.
    EXPECT_EQ(flag.set(0x7), 0x4u);
    vesk_delay_ms(1);
    EXPECT_EQ(results, (std::vector<uint32_t>{0x3, 0x3}));

    // Waiting for all of 0x5 fails with just 0x4 set, and the failure consumes nothing, as the
    // clear below still finds 0x4.
    EXPECT_EQ(vesk_event_flag_wait(flag.handle(), 0x5, VeskFlagWaitAll, 5), VeskFlagErrorTimeout);
    EXPECT_EQ(flag.clear(0x4), 0x4u);
    EXPECT_CRASH(flag.set(0x1000000), "vesk_check failed");
}

FIRMWARE_TEST(StreamBuffer, WrapsTakesWhatFitsAndServesTwoBlockedWriters) {
    vesk::StreamBuffer buffer{8};
    std::array<uint8_t, 16> out{};
    const auto receive = [&](size_t limit) {
        return std::string{text_view({out.data(), buffer.receive({out.data(), limit}, 10)})};
    };
    // Ten bytes meet a capacity of 8, and the return value tells how many were taken.
    EXPECT_EQ(buffer.send(byte_view("0123456789"), 0), 8u);
    EXPECT_EQ(receive(3), "012");
    // The stored bytes run from index 3 to 7, so these three go to the freed places 0 to 2.
    EXPECT_EQ(buffer.send(byte_view("abc"), 0), 3u);

    for (const char* text : {"xxxx", "yyyy"}) {
        vesk::start_detached("Writer", 512, [&, text] { buffer.send(byte_view(text), 100); });
    }
    // Gives both writers time to block on the full buffer, which is why the reset is then refused.
    vesk_delay_ms(1);
    EXPECT_FALSE(buffer.reset());
    // Crosses the end of the ring, and frees 8 bytes at once, enough for the 4 of each writer.
    EXPECT_EQ(receive(16), "34567abc");
    EXPECT_EQ(receive(16), "xxxxyyyy");
    EXPECT_EQ(receive(16), "");
}

FIRMWARE_TEST(Timer, KeepsItsPeriodUntilStopped) {
    std::vector<uint32_t> times;
    vesk_delay_tick(1);
    const uint32_t start = vesk_get_tick();
    const auto note = [&] { times.push_back(vesk_get_tick() - start); };
    vesk::Timer periodic{VeskTimerTypePeriodic, note}, once{VeskTimerTypeOnce, note};
    periodic.start(100);
    once.start(500);
    // Starting again replaces the 500 with 150, so the timer fires once, at 150.
    once.start(150);
    vesk_delay_ms(350);
    periodic.stop();
    // Long enough to show a stopped timer that still fires, or the replaced start at 500.
    vesk_delay_ms(1000);
    EXPECT_EQ(times, (std::vector<uint32_t>{100, 150, 200, 300}));
}

FIRMWARE_TEST(Record, OpenWaitsForCreateAndDestroyForEveryClose) {
    int object = 0;
    // Nothing has this name yet, and a time-out of 0 does not wait for it.
    EXPECT_FALSE((vesk::Record<int>{"thing", 0}));
    vesk::Thread user{"User", 512, [] {
                          const vesk::Record<int> first{"thing"}, second{"thing"};
                          vesk_delay_ms(50);
                          // By now the destroy has begun and is waiting for the two open records,
                          // so a new open must fail.
                          EXPECT_FALSE((vesk::Record<int>{"thing", 5}));
                          *second.get() = 1;
                      }};
    user.start();
    vesk_delay_ms(10);
    vesk_record_create("thing", &object);
    vesk_delay_ms(10);
    // Returns only after both records are closed, so the write of 1 has happened before the check.
    vesk_record_destroy("thing");
    EXPECT_EQ(object, 1);
    EXPECT_FALSE(vesk_record_exists("thing"));

    vesk_record_create("thing", &object);
    EXPECT_CRASH(vesk_record_create("thing", &object), "vesk_check failed");
    // The name exists again but has not been opened since, so one close is already too many.
    EXPECT_CRASH(vesk_record_close("thing"), "Closed more times than opened");
}

FIRMWARE_TEST(Observers, AHubCallsNewestFirstAndAStateOldestFirst) {
    std::string calls;
    const auto noting = [&](char name) {
        return [&, name](char value) { calls += {name, value}; };
    };

    vesk::PubSub<char> hub;
    auto first = vesk::subscribe<char>(hub.handle(), noting('a'));
    const auto second = vesk::subscribe<char>(hub.handle(), noting('b'));
    hub.publish('1');
    first.reset();
    hub.publish('2');
    // 'b' subscribed last and is called first; after the reset only 'b' hears '2'. The exchange
    // also empties `calls` for the second half.
    EXPECT_EQ(std::exchange(calls, ""), "b1a1b2");

    vesk::State<char> state{'0'};
    const auto third = vesk::observe<char>(state.handle(), noting('c'));
    const auto fourth =
        vesk::observe<char>(state.handle(), noting('d'), vesk::Observe::ChangesOnly);
    // 'c' has already received '0' on subscribing, while 'd' asked for changes only. This edit
    // makes the value '1' and reaches both, oldest first.
    state.edit([](char& value) { ++value; });
    EXPECT_EQ(calls, "c0c1d1");
    // The handler is called at once under the state's lock and asks for that lock again, so the
    // wait runs out and crashes.
    EXPECT_CRASH((void)vesk::observe<char>(state.handle(), [&](char) { state.get(); }),
                 "vesk_check failed");
}

FIRMWARE_TEST(CallQueue, RunsWorkInOrderOnTheServiceThread) {
    // Static because the service's function is a lambda without captures.
    static vesk::CallQueue* calls;
    test::start_service(
        [](void*) {
            vesk::EventLoop loop;
            vesk::CallQueue queue{loop, 2};
            calls = &queue;
            loop.run();
            return 0;
        },
        "service");

    std::string order;
    for (const char letter : {'a', 'b', 'c'}) calls->post([&, letter] { order += letter; });
    const auto who = [] { return vesk_thread_get_appid(vesk_thread_get_current_id()); };
    // The outer call runs after the three posts, so `order` is complete. The inner one is made on
    // the service thread itself and must run there directly: waiting for its own queue would never
    // end.
    EXPECT_EQ(calls->call([&] { return order + calls->call(who); }), "abcservice");
}

FIRMWARE_TEST(Reply, OutlivesTheSideThatLetsGoFirst) {
    // Compared at the end of both blocks, so a slot that is never freed shows up as missing heap.
    const size_t free_before = memmgr_get_free_heap();
    vesk::Reply<int>::Slot* late = nullptr;
    {
        vesk::Reply<int> reply;
        late = reply.share();
        EXPECT_EQ(reply.wait(10), std::nullopt);
        // After the time-out the service can see that nobody wants the answer, but it must still
        // fulfil the slot to let go of it.
        EXPECT_TRUE(late->is_abandoned());
    }
    late->value = 1; // The caller has let go, but the slot is still the service's.
    late->fulfil();
    {
        vesk::Reply<int> never_sent;
        never_sent.share();
        // Gives up the share that no service will ever fulfil; otherwise the slot would stay
        // allocated.
        never_sent.take_back();
        EXPECT_EQ(never_sent.wait(0), std::nullopt);
    }
    EXPECT_EQ(memmgr_get_free_heap(), free_before);

    vesk::Reply<int> answered;
    vesk::Reply<int>::Slot* const slot = answered.share();
    vesk::start_detached("Service", 512, [slot] {
        slot->value = 7;
        slot->fulfil();
    });
    EXPECT_EQ(answered.wait(10), 7);
}

FIRMWARE_TEST(CallQueue, ACallThatCannotBeginInTimeIsDroppedAndOneThatHasBegunEnds) {
    std::atomic<vesk::CallQueue*> calls = nullptr;
    std::atomic<bool> stopping = false;
    vesk::Thread service{"Service", 1024, [&] {
                             vesk::CallQueue own{2};
                             calls = &own;
                             while (!stopping) own.serve_one(10);
                             // Runs what is still queued after the stop, so no posted work is left
                             // behind.
                             while (own.serve_one(0)) {
                             }
                         }};
    service.start();
    while (!calls) vesk_delay_tick(1);
    // Measured once the service is running, so its own allocations do not count.
    const size_t free_before = memmgr_get_free_heap();

    // Occupies the service for 300 ticks, so the next call cannot begin within its 100.
    calls.load()->post([] { vesk_delay_tick(300); });
    int runs = 0;
    const uint32_t start = vesk_get_tick();
    EXPECT_EQ(calls.load()->call_within(100, [&] { return ++runs; }), std::nullopt);
    EXPECT_EQ(vesk_get_tick() - start, 100U);

    const uint32_t begun = vesk_get_tick();
    const auto slow = [] {
        vesk_delay_tick(200);
        return 5;
    };
    // About 200 ticks of the first job remain, so this call begins within its 250. It then takes
    // 200 more, ending near 400: the limit applies to the beginning, not the end.
    EXPECT_EQ(calls.load()->call_within(250, slow), 5) << "after the call ahead of it";
    EXPECT_GE(vesk_get_tick() - begun, 400U);
    // The service has passed the dropped call in the queue by now, and it still has not run.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(memmgr_get_free_heap(), free_before);

    stopping = true;
    service.join();
}
