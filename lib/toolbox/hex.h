#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

bool hex_char_to_hex_nibble(char c, uint8_t* nibble);
bool hex_char_to_uint8(char hi, char lo, uint8_t* value);

/// Fills `bytes`, which must hold half the length of `text`; a last odd digit is ignored.
/// False for a text without a pair and at the first pair that is not hexadecimal.
bool hex_chars_to_uint8(std::string_view text, uint8_t* bytes);

/// Two lower-case digits for each byte.
std::string hex_bytes_to_string(std::span<const uint8_t> bytes);
