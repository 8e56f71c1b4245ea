/// Every way in which the C and C++ libraries give up ends in the crash report.
#include <functional>
#include <new>

#include "lib/vesk/check.h"

extern "C" {

[[noreturn]] void __wrap_abort() {
    vesk_crash("AbortHandler");
}

#ifdef __NEWLIB__
[[noreturn]] void __assert_func(const char*, int, const char*, const char* expression) {
    vesk_crash(expression);
}
#else
[[noreturn]] void __wrap___assert_fail(const char* expression, const char*, unsigned, const char*) {
    vesk_crash(expression);
}
#endif

[[noreturn]] void __cxa_pure_virtual() {
    vesk_crash("Pure virtual call");
}

/// Firmware never exits, so static objects are never destroyed.
int __wrap___cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}

} // extern "C"

// What the standard containers call where they would have thrown.
namespace std {

void __throw_bad_alloc() {
    vesk_crash("out of memory");
}

void __throw_bad_array_new_length() {
    vesk_crash("out of memory");
}

void __throw_bad_function_call() {
    vesk_crash("Empty function called");
}

void __throw_length_error(const char* where) {
    vesk_crash(where);
}

void __throw_logic_error(const char* where) {
    vesk_crash(where);
}

void __throw_out_of_range(const char* where) {
    vesk_crash(where);
}

void __throw_out_of_range_fmt(const char* where, ...) {
    vesk_crash(where);
}

} // namespace std
