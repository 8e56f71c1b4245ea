#include "lib/toolbox/color.h"

#include "lib/toolbox/hex.h"
#include "lib/vesk/check.h"

namespace {

bool parse_channels(std::string_view text, size_t channels, Color* color) {
    vesk_check(color);
    uint8_t rgba[] = {0, 0, 0, 0xFF};
    if (text.size() != 1 + 2 * channels || text[0] != '#') return false;
    if (!hex_chars_to_uint8(text.substr(1), rgba)) return false;
    *color = {.b = rgba[2], .g = rgba[1], .r = rgba[0], .a = rgba[3]};
    return true;
}

} // namespace

Color color_hex_to_rgb(uint32_t hex) {
    vesk_check(hex <= 0xFFFFFF);
    return {.b = static_cast<uint8_t>(hex),
            .g = static_cast<uint8_t>(hex >> 8),
            .r = static_cast<uint8_t>(hex >> 16),
            .a = 0xFF};
}

bool color_parse_hex_string(std::string_view text, Color* color) {
    return parse_channels(text, 3, color);
}

bool color_parse_hexa_string(std::string_view text, Color* color) {
    return parse_channels(text, 4, color);
}

void color_buf_l8_to_l4(uint8_t* dst, const uint8_t* src, size_t size) {
    for (size_t i = 0; i < size / 2; ++i) {
        dst[i] = static_cast<uint8_t>((src[2 * i + 1] & 0xF0) | (src[2 * i] >> 4));
    }
}
