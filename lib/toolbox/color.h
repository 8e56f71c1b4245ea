#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// In the byte order of the frame buffers. An `a` of 0xFF is opaque.
struct Color {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;

    constexpr bool operator==(const Color&) const = default;
};

/// The opaque colour 0xRRGGBB; a larger number is a fatal check.
Color color_hex_to_rgb(uint32_t hex);

/// Exactly "#RRGGBB". `color` is untouched on failure.
bool color_parse_hex_string(std::string_view text, Color* color);
/// Exactly "#RRGGBBAA". `color` is untouched on failure.
bool color_parse_hexa_string(std::string_view text, Color* color);

constexpr uint8_t color_rgb_to_l8(Color color) {
    return static_cast<uint8_t>((77 * color.r + 150 * color.g + 29 * color.b) / 256);
}

/// Packs `size` grey pixels into `size / 2` bytes, the first of each pair in the low nibble.
void color_buf_l8_to_l4(uint8_t* dst, const uint8_t* src, size_t size);
