/// The log. Lines are written whole, in the caller's thread, to every registered output.
/// Formatted lines from an interrupt are dropped.
#pragma once

#include <cstdarg>

#include "lib/vesk/base.h"

enum VeskLogLevel : uint8_t {
    VeskLogLevelDefault,
    VeskLogLevelNone,
    VeskLogLevelError,
    VeskLogLevelWarn,
    VeskLogLevelInfo,
    VeskLogLevelDebug,
    VeskLogLevelTrace,
};

/// Called by any thread or interrupt that logs, and by the crash report with interrupts
/// disabled. It must not block for long.
using VeskLogHandlerCallback = void (*)(const uint8_t* data, size_t size, void* context);

struct VeskLogHandler {
    VeskLogHandlerCallback callback;
    void* context;

    bool operator==(const VeskLogHandler&) const = default;
};

void vesk_log_init();

/// False if the same handler is registered already.
bool vesk_log_add_handler(VeskLogHandler handler);
bool vesk_log_remove_handler(VeskLogHandler handler);

/// Raw output: any context, no level, no allocation.
void vesk_log_tx(const uint8_t* data, size_t size);
void vesk_log_puts(const char* text);
void vesk_log_putu32(uint32_t value);
void vesk_log_puthex32(uint32_t value);

void vesk_log_print_format(VeskLogLevel level, const char* tag, const char* format, ...)
    VESK_PRINTF(3, 4);

void vesk_log_set_level(VeskLogLevel level);
VeskLogLevel vesk_log_get_level();
bool vesk_log_level_to_string(VeskLogLevel level, const char** out);
bool vesk_log_level_from_string(const char* text, VeskLogLevel* out);

#define VESK_LOG_E(tag, ...) vesk_log_print_format(VeskLogLevelError, tag, __VA_ARGS__)
#define VESK_LOG_W(tag, ...) vesk_log_print_format(VeskLogLevelWarn, tag, __VA_ARGS__)
#define VESK_LOG_I(tag, ...) vesk_log_print_format(VeskLogLevelInfo, tag, __VA_ARGS__)
#define VESK_LOG_D(tag, ...) vesk_log_print_format(VeskLogLevelDebug, tag, __VA_ARGS__)
#define VESK_LOG_T(tag, ...) vesk_log_print_format(VeskLogLevelTrace, tag, __VA_ARGS__)
