/// The operations of the QOI image format, without its header and end marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

/// Writes BGRA8888 pixels and returns their size in bytes; nothing when an operation is cut short
/// or `pixels` is too small.
std::optional<size_t> anim_file_qoi_decode(std::span<const uint8_t> stream,
                                           std::span<uint8_t> pixels);
