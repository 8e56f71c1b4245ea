/*
 * Converts between bytes and hexadecimal text, two digits a byte with the high half first;
 * decoding builds pairs from single digits.
 */
#include "lib/toolbox/hex.h"

#include "lib/vesk/check.h"

#include <charconv>

bool hex_char_to_hex_nibble(char c, uint8_t* nibble) {
    vesk_check(nibble);
    // An unsigned target makes from_chars refuse a minus sign, and both letter cases pass.
    return std::from_chars(&c, &c + 1, *nibble, 16).ec == std::errc{};
}

bool hex_char_to_uint8(char hi, char lo, uint8_t* value) {
    vesk_check(value);
    uint8_t high = 0;
    uint8_t low = 0;
    if (!hex_char_to_hex_nibble(hi, &high) || !hex_char_to_hex_nibble(lo, &low)) return false;
    *value = static_cast<uint8_t>(high << 4 | low);
    return true;
}

bool hex_chars_to_uint8(std::string_view text, uint8_t* bytes) {
    for (size_t i = 0; i < text.size() / 2; ++i) {
        // Pairs before a bad one are already written by then: "12zz" stores 0x12 and returns
        // false.
        if (!hex_char_to_uint8(text[2 * i], text[2 * i + 1], &bytes[i])) return false;
    }
    return text.size() >= 2;
}

std::string hex_bytes_to_string(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const uint8_t byte : bytes) text += {kDigits[byte >> 4], kDigits[byte & 0x0F]};
    return text;
}
