#include "applications/services/gui/modules/image_source.h"

#include "assets/builtin.h"
#include "lib/bytes/bytes.h"
#include "lib/vesk/vesk.h"

const BuiltinImage I_error_front_8x8{builtin_assets::error_front_8x8};
const BuiltinImage I_error_back_11x11{builtin_assets::error_back_11x11};
const BuiltinImage I_load_error_9x9{builtin_assets::load_error_9x9};

// The built-in files hold plain ARGB8888 rows, so they are drawn from flash as they stand.
gfx::Bitmap BuiltinImage::bitmap() const {
    ByteReader reader{file};
    reader.skip(1); // magic
    gfx::Bitmap image{.format = static_cast<gfx::PixelFormat>(reader.u8())};
    reader.skip(2); // flags
    image.width = reader.u16();
    image.height = reader.u16();
    reader.skip(4); // stride, reserved
    image.data = reader.bytes(image.stride() * static_cast<size_t>(image.height)).data();
    vesk_check(reader.ok() && image.format == gfx::PixelFormat::Argb8888);
    return image;
}

bool ImageSource::show_in(gfx::Image& image) const {
    if (builtin) {
        image.set_source(builtin->bitmap());
        return true;
    }
    return image.set_source(path);
}
