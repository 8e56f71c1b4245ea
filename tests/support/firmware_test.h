/// Runs a test's body as a firmware thread, on a fresh board, in a process of its own.
///
///     FIRMWARE_TEST(Queue, TimesOutWhenFull) { ... }
///
/// The runtime and the HAL are up; no service is. The thread is named "Test", has priority Normal
/// and the app id "test". `new` and `malloc` use the firmware's heap. Code that only a host would
/// run, such as a call into a model or a large expected value, goes in a scope with a
/// `sim::Access`. Logic that needs no thread is tested with GoogleTest's own `TEST`.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/vesk/vesk.h"
#include "sim/core/cpu.h"

#define FIRMWARE_TEST(suite, name) FIRMWARE_TEST_WITH(suite, name, nullptr)

/// `setup`, a `void (*)()`, runs when the board has been built and before the firmware starts.
#define FIRMWARE_TEST_WITH(suite, name, setup)                                                     \
    static void suite##_##name##_body();                                                           \
    TEST(suite, name) {                                                                            \
        test::run_on_firmware(setup, suite##_##name##_body);                                       \
    }                                                                                              \
    static void suite##_##name##_body()

/// Expects `statement` to stop the firmware, with `text` in what it logs on the way. The statement
/// runs in a copy of the process, so the test goes on; only the card and other state files change.
#define EXPECT_CRASH(statement, text)                                                              \
    EXPECT_TRUE(test::contains(test::log_until_stop([&] { statement; }), text))

namespace test {

void run_on_firmware(void (*setup)(), void (*body)());

/// Lets a test run for more than three virtual hours.
void lift_time_limit();

/// What `action` logs before it resets the device or powers it off; "(no stop)" if it returns.
std::string log_until_stop(const std::function<void()>& action);

testing::AssertionResult contains(std::string_view text, std::string_view part);

/// All that the log has carried since the start or `clear_log`, including unredirected `printf`.
std::string_view log();
void clear_log();

/// Starts a service as the start table would, and lets it run until it first blocks.
void start_service(VeskThreadCallback entry, const char* appid, size_t stack_size = 4096);

/// Runs `action` in an interrupt of priority Normal.
void in_interrupt(const std::function<void()>& action);

/// Looks at `condition` once a tick. False if it did not hold within `timeout`.
bool wait_until(const std::function<bool()>& condition, VeskWait timeout = 10'000);

} // namespace test
