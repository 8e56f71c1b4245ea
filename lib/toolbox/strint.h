#pragma once
/// Integers from text, with an error code in place of `errno`.
///
/// Leading white space, a sign and a prefix ("0x", "0b", "0") are skipped; a `base` of 0 takes the
/// prefix's base. Text after the number is allowed, and `end` receives its start. `end` and `out`
/// may be null, and are untouched on an error.

#include <cstdint>

enum StrintParseError {
    StrintParseNoError,
    StrintParseSignError,
    StrintParseAbsentError,
    StrintParseOverflowError,
};

StrintParseError strint_to_int32(const char* text, const char** end, int32_t* out, uint8_t base);
StrintParseError strint_to_uint32(const char* text, const char** end, uint32_t* out, uint8_t base);
StrintParseError strint_to_int64(const char* text, const char** end, int64_t* out, uint8_t base);
