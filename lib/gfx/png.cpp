/*
 * Turns PNG data into an Argb8888 picture, or reads only its size from the first 24 bytes.
 * stb_image does the decoding, with its allocations routed through the memory check here, so a
 * picture that cannot be afforded ends as nullopt. The two entry points share no state.
 */
#include "lib/gfx/png.h"

#include "lib/bytes/bytes.h"
#include "lib/gfx/engine.h"

#include <cstdlib>

namespace {

/// The heap ends the system when it runs dry, whereas a picture that is too large only has to fail.
void* reallocate_if_affordable(void* block, size_t size) {
    // On refusal `block` stays allocated, as after a failed realloc, and its holder still has to
    // free it.
    return gfx::can_afford(size) ? std::realloc(block, std::max<size_t>(size, 1)) : nullptr;
}

} // namespace

#define STB_IMAGE_IMPLEMENTATION
#define STBI_MALLOC(size) reallocate_if_affordable(nullptr, size)
#define STBI_REALLOC reallocate_if_affordable
#define STBI_FREE std::free
#include <stb/stb_image.h>

namespace gfx {

std::optional<Point> decode_png_size(std::span<const uint8_t> header) {
    ByteReader reader{header};
    // Eight bytes of signature, four of chunk length, four of chunk type, then width and height,
    // high byte first.
    const bool is_png = reader.text(8) == "\x89PNG\r\n\x1A\n";
    reader.skip(4);
    const bool has_size = reader.text(4) == "IHDR";
    const uint32_t width = reader.u32_be();
    const uint32_t height = reader.u32_be();
    if (!is_png || !has_size || std::min(width, height) == 0 ||
        std::max(width, height) > UINT16_MAX) {
        return std::nullopt;
    }
    return Point{static_cast<Coord>(width), static_cast<Coord>(height)};
}

std::optional<DrawBuffer> decode_png(std::span<const uint8_t> file) {
    constexpr int kChannels = 4;
    int width = 0;
    int height = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> rgba{
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, nullptr,
                              kChannels),
        stbi_image_free};
    if (rgba == nullptr || !can_afford(static_cast<uint64_t>(width * height) * kChannels)) {
        return std::nullopt;
    }
    DrawBuffer image{PixelFormat::Argb8888, width, height};
    const std::span<uint8_t> pixels = image.surface().bytes();
    std::copy_n(rgba.get(), pixels.size(), pixels.begin());
    // stb_image yields R, G, B, A, while the buffer holds B, G, R, A: opaque red goes from FF 00
    // 00 FF to 00 00 FF FF.
    for (size_t i = 0; i < pixels.size(); i += kChannels) {
        std::swap(pixels[i], pixels[i + 2]);
    }
    return image;
}

} // namespace gfx
