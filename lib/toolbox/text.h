#pragma once
/// Small helpers for ASCII text. Results are views into the argument.

#include <cstddef>
#include <span>
#include <string_view>

inline constexpr std::string_view kTextBlanks = " \t\r\n";

/// `text` without any of `characters` at either end.
std::string_view text_trim(std::string_view text, std::string_view characters = kTextBlanks);

bool text_equal_ignoring_case(std::string_view a, std::string_view b);

/// Returns `rest` up to its first `separator` (or all of it) and leaves what follows in `rest`.
std::string_view text_take_until(std::string_view& rest, char separator);

/// Copies as much of `text` as fits and terminates it. False when it had to be cut.
bool text_copy(std::span<char> buffer, std::string_view text);
