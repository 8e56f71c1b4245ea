/// A picture from a file, from the firmware or from raw pixels. Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/image_source.h"
#include "applications/services/gui/widget.h"

/// The value plus one is the number of bytes in a pixel.
enum ImageColorFormat : uint8_t {
    ImageColorFormatL8,
    ImageColorFormatLA88,
    ImageColorFormatBGR888,
    ImageColorFormatBGRA8888,
};

extern const gfx::Class image_lvgl_class;

struct Image : Widget {
    explicit Image(gfx::Object* parent) : Widget{parent, image_lvgl_class} {}

    gfx::Image* const image = gfx::create<gfx::Image>(this);
    gfx::DrawBuffer raw_source_buffer;
};

Image* image_alloc(Widget* parent);
inline void image_free(Image* image) {
    widget_free(image);
}
inline Widget* image_get_base(Image* image) {
    return image;
}

/// False, showing the load-error icon, when the file cannot be decoded.
bool image_set_source(Image* image, ImageSource source);
/// The same, but reads the file even if it has been shown before.
bool image_set_source_no_cache(Image* image, const char* path);
/// Copies `data`, which must be exactly `width` x `height` pixels.
void image_set_source_raw(Image* image, ImageColorFormat format, uint32_t width, uint32_t height,
                          std::span<const uint8_t> data);
void image_set_opacity(Image* image, uint8_t opacity);
