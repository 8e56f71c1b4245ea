/*
 * Writes single pixels in a surface's own format and sizes the memory of owned buffers.
 */
#include "lib/gfx/bitmap.h"

#include "lib/gfx/pixel.h"

namespace gfx {

void set_pixel(const Surface& surface, Coord x, Coord y, Rgb color, Opacity opacity) {
    if (surface.area().contains(x, y)) {
        // The format is known only at run time, so the lambda is generic and is handed the
        // matching codec.
        with_format(surface.format, [&](auto codec) {
            codec.store(surface.pixel(x, y), {color, opacity});
        });
    }
}

DrawBuffer::DrawBuffer(PixelFormat format, Coord width, Coord height)
    : format_{format}, width_{width}, height_{height},
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height) * bytes_per_pixel(format)) {}

void DrawBuffer::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
}

} // namespace gfx
