#include <cstdio>
#include <vector>

#include "sim/core/options.h"
#include "tests/support/firmware_test.h"

namespace {

using Texts = std::vector<std::string>;

VeskThreadListItem* find(VeskThreadList* list, std::string_view name) {
    for (size_t i = 0; i < vesk_thread_list_size(list); ++i)
        if (vesk_thread_list_get_at(list, i)->name == name) return vesk_thread_list_get_at(list, i);
    return nullptr;
}

void start_just_before_the_wrap() {
    sim::options().first_tick = UINT32_MAX - 30;
}

} // namespace

FIRMWARE_TEST(Thread, PassesItsStatesInTheRightThreadsAndCanRunAgain) {
    Texts steps;
    VeskThread* const thread = vesk_thread_alloc_ex(
        "Worker", 1024, [](void*) { return 7; }, nullptr);
    vesk_thread_set_state_context(thread, &steps);
    vesk_thread_set_state_callback(thread, [](VeskThread*, VeskThreadState state, void* context) {
        static_cast<Texts*>(context)->push_back(
            vesk::format("%d %s", state, vesk_thread_get_name(vesk_thread_get_current_id())));
    });
    for (int run = 0; run < 2; ++run) {
        steps.clear();
        vesk_thread_start(thread);
        vesk_thread_join(thread);
        EXPECT_EQ(steps, (Texts{"2 Test", "3 Worker", "1 Worker", "0 Init"}));
        EXPECT_EQ(vesk_thread_get_return_code(thread), 7);
    }
}

FIRMWARE_TEST(Thread, AnUrgentThreadRunsAtOnceOrWhenTheCriticalSectionEnds) {
    vesk::Semaphore go{1, 0};
    int runs = 0;
    vesk::Thread urgent{"Urgent", 1024,
                        [&] {
                            while (go.acquire(100)) ++runs;
                        },
                        VeskThreadPriorityHigh};
    urgent.start();

    go.release();
    EXPECT_EQ(runs, 1);
    {
        const vesk::CriticalSection section;
        go.release();
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(runs, 2);
    test::in_interrupt([&] {
        go.release();
        runs *= 10;
    });
    EXPECT_EQ(runs, 21);
}

FIRMWARE_TEST(Thread, BusyEqualsShareTheProcessorAndTheListShowsIt) {
    const vesk::Owned<VeskThreadList, vesk_thread_list_free> list{vesk_thread_list_alloc()};
    {
        bool done = false;
        const auto spin = [&] {
            while (!done) vesk_delay_us(10);
        };
        vesk::Thread first{"A thread with a long name", 1024, spin}, second{"Second", 1024, spin};
        first.start();
        second.start();
        vesk_delay_ms(10);
        vesk_thread_enumerate(list.get());
        EXPECT_EQ(find(list.get(), "Second")->cpu, 0);
        vesk_delay_ms(100);
        vesk_thread_enumerate(list.get());
        done = true;
    }
    // The snapshot outlives its threads, and the next one drops them.
    EXPECT_NEAR(find(list.get(), "A thread with a long name")->cpu, 50, 3);
    EXPECT_NEAR(find(list.get(), "Second")->cpu, 50, 3);
    EXPECT_EQ(find(list.get(), "Second")->app_id, "test");
    EXPECT_EQ(find(list.get(), "(-_-)")->app_id, "system");
    vesk_thread_enumerate(list.get());
    EXPECT_EQ(find(list.get(), "Second"), nullptr);

    const vesk::Owned<VeskThreadList, vesk_thread_list_free> fresh{vesk_thread_list_alloc()};
    EXPECT_EQ(vesk_thread_list_get_isr_time(fresh.get()), 0);
}

FIRMWARE_TEST(Thread, ManyFinishingAtOnceAreAllReapedAndFreed) {
    const size_t free_before = memmgr_get_free_heap();
    // Above the reaper, so that its queue of eight overflows.
    vesk_thread_set_current_priority(VeskThreadPriorityIsr);
    int finished = 0;
    for (int i = 0; i < 20; ++i) {
        vesk::start_detached("Short", 512, [&] {
            vesk_thread_set_current_priority(VeskThreadPriorityIsr);
            vesk_delay_tick(5);
            ++finished;
        });
    }
    vesk_delay_ms(20);
    EXPECT_EQ(finished, 20);
    EXPECT_EQ(memmgr_get_free_heap(), free_before);
}

FIRMWARE_TEST_WITH(Thread, DelaysKeepTheirLengthAndOrderAcrossTheTickWrap,
                   start_just_before_the_wrap) {
    std::vector<uint32_t> woken;
    vesk_delay_tick(1);
    const uint32_t start = vesk_get_tick();
    for (const uint32_t ms : {50u, 10u, 3'600'000u, 30u}) {
        vesk::start_detached("Sleeper", 512, [&, ms] {
            vesk_delay_ms(ms);
            woken.push_back(vesk_get_tick() - start);
        });
    }
    vesk_delay_ms(3'700'000);
    EXPECT_EQ(woken, (std::vector<uint32_t>{11, 31, 51, 3'600'001}));
}

FIRMWARE_TEST(Thread, FlagsAreCollectedClearedAndNeedAFreshSet) {
    const VeskThreadId self = vesk_thread_get_current_id();
    EXPECT_EQ(vesk_thread_flags_set(self, VeskFlagError), VeskFlagErrorParameter);
    EXPECT_EQ(vesk_thread_flags_wait(1, VeskFlagWaitAny, 0), VeskFlagErrorResource);

    vesk_thread_flags_set(self, 0x1);
    EXPECT_EQ(vesk_thread_flags_wait(0x3, VeskFlagWaitAll, 100), VeskFlagErrorTimeout);

    vesk_thread_flags_set(self, 0x5);
    vesk::start_detached("Setter", 512, [self] { vesk_thread_flags_set(self, 0x2); });
    EXPECT_EQ(vesk_thread_flags_wait(0x3, VeskFlagWaitAll, 100), 0x7u);
    EXPECT_EQ(vesk_thread_flags_wait(0x4, VeskFlagWaitAny, 5), VeskFlagErrorTimeout);
}

FIRMWARE_TEST(Thread, StdioIsItsOwnAndLineBuffered) {
    Texts writes;
    vesk_thread_set_stdout_callback(
        [](const char* data, size_t size, void* context) {
            static_cast<Texts*>(context)->emplace_back(data, size);
        },
        &writes);
    vesk_thread_set_stdin_callback(
        [](char* buffer, size_t, VeskWait, void*) { return *buffer = '\xFF', size_t{1}; }, nullptr);

    printf("a%d", 1);
    printf("b\nc%c", 0);
    puts("d");
    putchar('e');
    vesk_thread_set_stdout_callback(nullptr, nullptr);
    EXPECT_EQ(writes, (Texts{"a1b\n", {"c\0d", 3}, "\n", "e"}));
    EXPECT_EQ(getchar(), 255);
    EXPECT_EQ(fgetc(stderr), EOF);
}

FIRMWARE_TEST(Thread, MisuseIsFatal) {
    vesk::Thread thread{"Worker", 262140, [] { vesk_delay_ms(1); }};
    for (const size_t size : {0, 4098, 262144}) {
        EXPECT_CRASH(vesk_thread_set_stack_size(thread.handle(), size), "[Test] vesk_check failed");
    }
    thread.start();
    EXPECT_CRASH(vesk_thread_free(thread.handle()), "vesk_check failed");
    EXPECT_CRASH(test::start_service([](void*) { return 0; }, "brief"),
                 "[brief] Service threads MUST NOT return");
    EXPECT_CRASH(test::in_interrupt(vesk_thread_yield), "[ISR LPTIM4] vesk_check failed");
}

FIRMWARE_TEST_WITH(Deadline, CountsDownAcrossTheTickWrapAndForeverStaysForever,
                   start_just_before_the_wrap) {
    const uint32_t start = vesk_get_tick();
    const vesk::Deadline soon{100};
    const vesk::Deadline forever{VeskWaitForever};
    vesk_delay_tick(60);
    ASSERT_LT(vesk_get_tick(), start) << "the tick has wrapped";
    EXPECT_EQ(soon.remaining(), 40U);
    EXPECT_EQ(forever.remaining(), VeskWaitForever);
    vesk_delay_tick(40);
    EXPECT_TRUE(soon.expired());
    EXPECT_FALSE(forever.expired());
}
