/// Fatal checks. Each ends in the crash report, and then in a reset or a halt.
#pragma once

#include <cstdint>

/// `message` is a text, or 0 ("Fatal Error"), 1 (a failed assertion) or 2 (a failed check).
[[noreturn, gnu::cold]] void __vesk_crash_implementation(const void* message);

/// Decides how a crash ends: true reboots, false halts. Supplied by the target.
bool vesk_crash_handler(bool dap_debug);

[[noreturn, gnu::always_inline]] inline void vesk_crash(const char* message = nullptr) {
    __vesk_crash_implementation(message);
}

#define VESK_REQUIRE(condition, message, ...)                                                      \
    do {                                                                                           \
        if (__builtin_expect(!(condition), 0))                                                     \
            __vesk_crash_implementation(reinterpret_cast<const void*>(message));                   \
    } while (false)

/// Both take an optional message, and both are enabled in every build.
#define vesk_assert(condition, ...) VESK_REQUIRE(condition, __VA_OPT__(__VA_ARGS__, ) uintptr_t{1})
#define vesk_check(condition, ...) VESK_REQUIRE(condition, __VA_OPT__(__VA_ARGS__, ) uintptr_t{2})
