/// Pixels in memory: views that borrow them and a buffer that owns them.
#pragma once

#include "lib/gfx/color.h"
#include "lib/gfx/geometry.h"

#include <cstddef>
#include <span>
#include <vector>

namespace gfx {

/// The formats that can be drawn and drawn on, by their codes in image files. Alpha is straight,
/// not premultiplied. The other formats of image files become one of these when they are loaded.
enum class PixelFormat : uint8_t {
    L8 = 0x06,       ///< grey
    Rgb888 = 0x0F,   ///< blue, green, red
    Argb8888 = 0x10, ///< blue, green, red, alpha
    Al88 = 0x15,     ///< grey, alpha
};

constexpr size_t bytes_per_pixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::L8: return 1;
    case PixelFormat::Al88: return 2;
    case PixelFormat::Rgb888: return 3;
    default: return 4;
    }
}

/// Borrowed pixels, row after row without padding.
template <typename Byte>
struct PixelView {
    PixelFormat format = PixelFormat::Argb8888;
    Coord width = 0;
    Coord height = 0;
    Byte* data = nullptr;

    constexpr size_t stride() const { return static_cast<size_t>(width) * bytes_per_pixel(format); }
    constexpr std::span<Byte> bytes() const {
        return {data, stride() * static_cast<size_t>(height)};
    }
    constexpr Area area() const { return Area::at(0, 0, width, height); }
    constexpr Byte* pixel(Coord x, Coord y) const {
        return data + static_cast<size_t>(y * width + x) * bytes_per_pixel(format);
    }
    constexpr operator PixelView<const uint8_t>() const { return {format, width, height, data}; }
};

using Bitmap = PixelView<const uint8_t>;
using Surface = PixelView<uint8_t>;

/// Overwrites one pixel; a point outside the surface is ignored.
void set_pixel(const Surface& surface, Coord x, Coord y, Rgb color, Opacity opacity = opaque);

/// Owns its pixels, which start as zeroes.
class DrawBuffer {
public:
    DrawBuffer() = default;
    DrawBuffer(PixelFormat format, Coord width, Coord height);

    Surface surface() { return {format_, width_, height_, pixels_.data()}; }
    Bitmap bitmap() const { return {format_, width_, height_, pixels_.data()}; }
    void clear();

private:
    PixelFormat format_ = PixelFormat::Argb8888;
    Coord width_ = 0;
    Coord height_ = 0;
    std::vector<uint8_t> pixels_;
};

} // namespace gfx
