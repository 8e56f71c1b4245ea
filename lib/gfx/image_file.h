/// Decodes image files, which may come from anybody: the binary ".image" format, and PNG.
#pragma once

#include "lib/gfx/bitmap.h"

#include <optional>

namespace gfx {

/// The start of a file that holds its size, in either format.
inline constexpr size_t kImageHeaderSize = 24;

/// None when the file is damaged, compressed, or more than memory can afford.
std::optional<DrawBuffer> decode_image(std::span<const uint8_t> file);

std::optional<Point> decode_image_size(std::span<const uint8_t> header);

} // namespace gfx
