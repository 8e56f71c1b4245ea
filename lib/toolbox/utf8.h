#pragma once

#include <optional>
#include <string>
#include <string_view>

/// `text` with a "?" for each byte that is not part of a well-formed UTF-8 sequence.
std::string utf8_mend(std::string_view text);

/// Takes the code point that `text` begins with off its front. Nothing, and `text` as it was, if
/// those bytes are not a well-formed UTF-8 sequence or `text` is empty.
std::optional<char32_t> utf8_take(std::string_view& text);
