/// The PNG half of image_file.h.
#pragma once

#include "lib/gfx/bitmap.h"

#include <optional>

namespace gfx {

std::optional<Point> decode_png_size(std::span<const uint8_t> header);
std::optional<DrawBuffer> decode_png(std::span<const uint8_t> file);

} // namespace gfx
