#include "lib/toolbox/utf8.h"

#include <bit>
#include <cstdint>

namespace {

/// Of the sequence that `text` begins with, whose code point goes to `value`; 0 if that is cut, too
/// long for its value, a surrogate or beyond Unicode.
size_t sequence_length(std::string_view text, char32_t* value = nullptr) {
    constexpr uint32_t kLeastOfLength[]{0, 0, 0x80, 0x800, 0x10000};
    const auto first = static_cast<uint8_t>(text.front());
    const size_t length = std::countl_one(first);
    if (length == 0) {
        if (value) *value = first;
        return 1;
    }
    if (length == 1 || length > 4 || length > text.size()) return 0;

    uint32_t code = first & (0x7F >> length);
    for (const char next : text.substr(1, length - 1)) {
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    const bool is_surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (value) *value = code;
    return code >= kLeastOfLength[length] && code <= 0x10FFFF && !is_surrogate ? length : 0;
}

} // namespace

std::string utf8_mend(std::string_view text) {
    std::string mended;
    while (!text.empty()) {
        const size_t length = sequence_length(text);
        mended += length > 0 ? text.substr(0, length) : "?";
        text.remove_prefix(length > 0 ? length : 1);
    }
    return mended;
}

std::optional<char32_t> utf8_take(std::string_view& text) {
    char32_t code = 0;
    const size_t length = text.empty() ? 0 : sequence_length(text, &code);
    if (length == 0) return {};
    text.remove_prefix(length);
    return code;
}
