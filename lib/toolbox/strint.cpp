#include "lib/toolbox/strint.h"

#include "lib/vesk/check.h"

#include <cstring>
#include <limits>

namespace {

constexpr unsigned kNoDigit = 0xFF;

unsigned digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return kNoDigit;
}

bool is_sign(char c) {
    return c == '+' || c == '-';
}

/// Moves `text` past its prefix and returns the base that the prefix stands for.
unsigned take_prefix(const char*& text) {
    if (*text != '0') return 10;
    ++text;
    const bool is_hexadecimal = *text == 'x' || *text == 'X';
    const bool is_binary = *text == 'b' || *text == 'B';
    if (!is_hexadecimal && !is_binary) return 8;
    ++text;
    return is_hexadecimal ? 16 : 2;
}

template <typename Integer>
StrintParseError parse(const char* text, const char** end, Integer* out, unsigned base) {
    using Limits = std::numeric_limits<Integer>;
    vesk_check(text);
    text += std::strspn(text, "\t\n\v\f\r ");

    const bool is_negative = *text == '-';
    if (is_sign(*text)) ++text;
    if (is_sign(*text) || (is_negative && !Limits::is_signed)) return StrintParseSignError;

    const unsigned prefix_base = take_prefix(text);
    if (base == 0) base = prefix_base;

    const uint64_t limit = static_cast<uint64_t>(Limits::max()) + is_negative;
    uint64_t magnitude = 0;
    bool has_digit = prefix_base == 8; // That prefix is itself a zero.
    for (unsigned digit = 0; (digit = digit_value(*text)) < base; ++text) {
        if (magnitude > (limit - digit) / base) return StrintParseOverflowError;
        magnitude = magnitude * base + digit;
        has_digit = true;
    }
    if (!has_digit) return StrintParseAbsentError;

    if (end) *end = text;
    if (out) *out = static_cast<Integer>(is_negative ? 0 - magnitude : magnitude);
    return StrintParseNoError;
}

} // namespace

StrintParseError strint_to_int32(const char* text, const char** end, int32_t* out, uint8_t base) {
    return parse(text, end, out, base);
}

StrintParseError strint_to_uint32(const char* text, const char** end, uint32_t* out, uint8_t base) {
    return parse(text, end, out, base);
}

StrintParseError strint_to_int64(const char* text, const char** end, int64_t* out, uint8_t base) {
    return parse(text, end, out, base);
}
