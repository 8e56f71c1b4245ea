/// The callers' side. What scripts see is tested from outside, in tests/system/test_js*.py.
#include "tests/support/js_runner.h"

#include "platform/script_ram.h"

namespace {

constexpr char kPath[] = "/ext/main.js";

struct Context {
    explicit Context(JsRunner* runner)
        : handle{js_runner_context_alloc(runner, "test", 96 * 1024, {}).handle} {}

    JsRunnerRunResult run() {
        return js_runner_run(handle.get(), kPath, [this](JsRunnerEvent event) {
            events += event.type == JsRunnerEventTypeScriptStarted
                          ? "started, "
                          : js_runner_get_error_message(event.error);
        });
    }

    std::string events;
    JsRunnerContextPtr handle;
};

FIRMWARE_TEST(JsRunner, ARunFinishesExactlyOnceAndLeavesTheContextUsable) {
    Context context{test::start_js_runner()};
    EXPECT_EQ(context.run().error, JsRunnerErrorFilesystem);

    std::string slow_to_parse;
    while (slow_to_parse.size() < 250'000) slow_to_parse += "{}";
    for (const auto& [source, is_over, events] : {
             std::tuple<std::string, bool, const char*>{"1", true, "started, OK"},
             {"let 1", true, "Parse exception"},
             {"setInterval(Date, 10); listen('input', Date)", false, "started, OK"},
             {slow_to_parse, false, "Parse exception"},
         }) {
        test::put_file(kPath, source);
        context.events.clear();
        const JsRunnerRunResult run = context.run();
        ASSERT_TRUE(run.handle);
        EXPECT_EQ(context.run().error, JsRunnerErrorResource);
        vesk_delay_ms(100);
        if (!is_over) {
            EXPECT_EQ(js_runner_join(run.handle, 10), JsRunnerErrorTimeout);
        }
        for (int i = 0; i < 2; ++i) {
            js_runner_abort(run.handle);
            vesk_delay_ms(10);
        }
        EXPECT_EQ(js_runner_join(run.handle, 0), JsRunnerErrorNone);
        EXPECT_EQ(context.events, events);
    }
    EXPECT_TRUE(test::contains(test::log(), "Error parsing script: SyntaxError: Interrupted"));
}

FIRMWARE_TEST(JsRunner, AHundredRunsAbortedAtAnyMomentLeaveTheHeapWhereItBegan) {
    JsRunner* const runner = test::start_js_runner();
    test::put_file(kPath, R"(
        listen("input", Date);
        setInterval(() => fetch("http://127.0.0.1:9/").catch(Date), 10);
        localStorage.getItem(new URL("http://a").host);
        await new Promise(() => {}))");
    const auto cycle = [runner](uint32_t abort_after) {
        vesk::Thread aborter{"Aborter", 1024, [&] {
                                 vesk_delay_ms(abort_after);
                                 js_runner_abort_all(runner);
                             }};
        aborter.start();
        Context context{runner};
        JsRunnerExecutionHandle* const execution = context.run().handle;
        if (js_runner_join(execution, 30) == JsRunnerErrorNone) return;
        js_runner_abort(execution);
        EXPECT_EQ(js_runner_join(execution, 2000), JsRunnerErrorNone);
    };
    vesk_log_set_level(VeskLogLevelNone);
    const auto settled_heap = [] {
        vesk_delay_ms(5000);
        return memmgr_get_free_heap();
    };
    cycle(50);
    const size_t before = settled_heap();
    for (uint32_t i = 0; i < 100; ++i) cycle(i / 2);
    EXPECT_EQ(settled_heap(), before);
    EXPECT_EQ(platform::script_ram::used(), 0u);
}

} // namespace
