#pragma once
/// The few assets that are compiled into the firmware, so that it can still speak when the card
/// cannot be read. Each is the content of the card's file of the same name, and lies in flash.

#include <cstdint>
#include <span>

namespace builtin_assets {

/// In the .font format.
extern const std::span<const uint8_t> kelmo_regular_5;
extern const std::span<const uint8_t> kelmo_regular_9;

/// In the .image format, ARGB8888.
extern const std::span<const uint8_t> error_front_8x8;
extern const std::span<const uint8_t> error_back_11x11;
extern const std::span<const uint8_t> load_error_9x9;

} // namespace builtin_assets
