/// Where a picture comes from: a file, or the firmware itself for when the card is unusable.
#pragma once

#include "lib/gfx/image.h"

struct BuiltinImage {
    const std::span<const uint8_t>& file;

    gfx::Bitmap bitmap() const;
};

extern const BuiltinImage I_error_front_8x8;
extern const BuiltinImage I_error_back_11x11;
/// Stands in for an image or an animation that cannot be loaded.
extern const BuiltinImage I_load_error_9x9;

/// A path, `&I_error_front_8x8` and null all convert to it. The path is borrowed.
struct ImageSource {
    constexpr ImageSource(std::nullptr_t = nullptr) {}
    constexpr ImageSource(const char* file_path) : path{file_path} {}
    constexpr ImageSource(const BuiltinImage* image) : builtin{image} {}

    constexpr explicit operator bool() const { return path || builtin; }
    /// Whether it names an ".anim" file.
    bool is_animation() const { return path && std::string_view{path}.ends_with(".anim"); }
    /// False, leaving `image` empty, without a source or when the file cannot be decoded.
    bool show_in(gfx::Image& image) const;

    const char* path = nullptr;
    const BuiltinImage* builtin = nullptr;
};
