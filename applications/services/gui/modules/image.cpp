/*
 * Shows a picture in a child image, from a file, a built-in or raw pixels. Both ways of setting a
 * source first clear the old one together with its pixel buffer, so a raw picture does not linger
 * after a switch.
 */
#include "applications/services/gui/modules/image.h"

#include "lib/vesk/vesk.h"

const gfx::Class image_lvgl_class{.name = "widget-image", .base = &widget_lvgl_class};

namespace {

// Indexed by ImageColorFormat, so the order must match that enum.
constexpr gfx::PixelFormat pixel_formats[] = {gfx::PixelFormat::L8, gfx::PixelFormat::Al88,
                                              gfx::PixelFormat::Rgb888, gfx::PixelFormat::Argb8888};

void clear_source(Image* image) {
    vesk_check(image);
    // The image lets go of its source before the buffer behind it is dropped.
    image->image->clear_source();
    image->raw_source_buffer = {};
}

} // namespace

Image* image_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<Image>(parent);
}

bool image_set_source(Image* image, ImageSource source) {
    clear_source(image);
    const bool is_shown = source.show_in(*image->image);
    if (!is_shown) image->image->set_source(I_load_error_9x9.bitmap());
    return is_shown;
}

bool image_set_source_no_cache(Image* image, const char* path) {
    vesk_check(path);
    // Must come first, or the cached picture could be shown again.
    gfx::drop_cached_image(path);
    return image_set_source(image, path);
}

void image_set_source_raw(Image* image, ImageColorFormat format, uint32_t width, uint32_t height,
                          std::span<const uint8_t> data) {
    vesk_check(format <= ImageColorFormatBGRA8888 && !data.empty());
    // Widened to 64 bits, since 65536 x 65536 would wrap to 0 in 32. A 10 x 5 BGR888 picture needs
    // 150 bytes.
    vesk_check(uint64_t{width} * height * gfx::bytes_per_pixel(pixel_formats[format]) ==
               data.size());
    clear_source(image);
    gfx::DrawBuffer& buffer = image->raw_source_buffer;
    buffer = {pixel_formats[format], gfx::clamp_coord(width), gfx::clamp_coord(height)};
    std::copy_n(data.begin(), buffer.surface().bytes().size(), buffer.surface().data);
    image->image->set_source(buffer.bitmap());
}

void image_set_opacity(Image* image, uint8_t opacity) {
    vesk_check(image);
    image->image->set(gfx::prop::image_opacity, opacity);
}
