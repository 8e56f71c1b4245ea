/// Reading and writing one pixel, with the format known at compile time so that loops stay tight.
#pragma once

#include "lib/gfx/bitmap.h"

namespace gfx {

// `color` is not scaled by `alpha`; blending weighs it when the pixel is laid over another.
struct Pixel {
    Rgb color;
    Opacity alpha = opaque;
};

template <PixelFormat format>
struct PixelCodec {
    static constexpr size_t size = bytes_per_pixel(format);
    // The formats take 1 to 4 bytes, in the order of the switch below: one or two when grey, and
    // an even number with alpha, which is the last byte.
    static constexpr bool is_grey = size <= 2;
    static constexpr bool has_alpha = size % 2 == 0;

    static Pixel load(const uint8_t* at) {
        const Opacity alpha = has_alpha ? at[size - 1] : opaque;
        if constexpr (is_grey) {
            return {{at[0], at[0], at[0]}, alpha};
        } else {
            return {{at[0], at[1], at[2]}, alpha};
        }
    }

    static void store(uint8_t* at, Pixel pixel) {
        // A format without alpha drops it, so a translucent pixel must be blended before it is
        // stored.
        if constexpr (is_grey) {
            at[0] = luminance(pixel.color);
        } else {
            at[0] = pixel.color.b;
            at[1] = pixel.color.g;
            at[2] = pixel.color.r;
        }
        if constexpr (has_alpha) {
            at[size - 1] = pixel.alpha;
        }
    }
};

/// Calls `action` with the `PixelCodec` of `format`.
template <typename Action>
void with_format(PixelFormat format, Action action) {
    // There is no default, so a new format needs its own case, or `action` is not called.
    switch (format) {
    case PixelFormat::L8: return action(PixelCodec<PixelFormat::L8>{});
    case PixelFormat::Al88: return action(PixelCodec<PixelFormat::Al88>{});
    case PixelFormat::Rgb888: return action(PixelCodec<PixelFormat::Rgb888>{});
    case PixelFormat::Argb8888: return action(PixelCodec<PixelFormat::Argb8888>{});
    }
}

} // namespace gfx
