/// Colours, opacity (0 is transparent, 255 opaque) and the arithmetic on them.
#pragma once

#include <cstdint>

namespace gfx {

using Opacity = uint8_t;

inline constexpr Opacity transparent = 0;
inline constexpr Opacity opaque = 255;

/// Blue comes first, as in every pixel format.
struct Rgb {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;

    constexpr bool operator==(const Rgb&) const = default;
};

/// From 0xRRGGBB.
constexpr Rgb rgb(uint32_t hex) {
    return {static_cast<uint8_t>(hex), static_cast<uint8_t>(hex >> 8),
            static_cast<uint8_t>(hex >> 16)};
}

inline constexpr Rgb black = rgb(0x000000);
inline constexpr Rgb white = rgb(0xFFFFFF);

enum class BlendMode : uint8_t { Normal, Additive, Subtractive, Multiply, Difference };

/// `value` x `factor` / 255, rounded.
constexpr uint8_t scale(uint8_t value, uint8_t factor) {
    return static_cast<uint8_t>((value * factor + 127U) / 255U);
}

/// `first` at a `ratio` of 255, `second` at 0.
constexpr uint8_t mix(uint8_t first, uint8_t second, uint8_t ratio) {
    return static_cast<uint8_t>((first * ratio + second * (255U - ratio) + 127U) / 255U);
}

constexpr Rgb mix(Rgb first, Rgb second, uint8_t ratio) {
    return {mix(first.b, second.b, ratio), mix(first.g, second.g, ratio),
            mix(first.r, second.r, ratio)};
}

/// Unchanged at `level` 0, black at 255.
constexpr Rgb darken(Rgb color, uint8_t level) {
    return mix(black, color, level);
}

constexpr uint8_t luminance(Rgb color) {
    return static_cast<uint8_t>((77U * color.r + 151U * color.g + 28U * color.b) >> 8);
}

} // namespace gfx
