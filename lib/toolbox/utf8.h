#pragma once

#include <string>
#include <string_view>

/// `text` with a "?" for each byte that is not part of a well-formed UTF-8 sequence.
std::string utf8_mend(std::string_view text);
