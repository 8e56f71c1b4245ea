/*
 * Encodes a text as a QR code, keeps it as a bitmap with one pixel to a module, and scales that up
 * when drawing. The side bounds the code's version at the moment the data is set, so the side has
 * to be set first; changing it later does not encode the text again.
 */
#include "lib/gfx/qr_code.h"

#include <qrcodegen/qrcodegen.h>

#include <string>

namespace gfx {

const Class qr_code_class{.name = "qr-code", .base = &object_class};

void QrCode::set_side(Coord side) {
    side_ = clamp_coord(side);
    invalidate();
    request_layout();
}

bool QrCode::set_data(std::string_view data) {
    // Dropped before anything can fail, so that no failure leaves the previous code on show.
    modules_ = {};
    invalidate();
    // A code of version v has 4 v + 17 modules a side.
    const int max_version = std::min<int>((side_ - 17) / 4, qrcodegen_VERSION_MAX);
    // A side of 64 gives (64 - 17) / 4 = 11, hence at most 61 modules; a side below 21 holds no
    // code.
    if (max_version < qrcodegen_VERSION_MIN) return false;
    const std::string text{data};
    const auto size = static_cast<size_t>(qrcodegen_BUFFER_LEN_FOR_VERSION(max_version));
    std::vector<uint8_t> scratch(size);
    std::vector<uint8_t> code(size);
    // The smallest code wins, for the largest modules; spare room goes to error correction.
    if (!qrcodegen_encodeText(text.c_str(), scratch.data(), code.data(), qrcodegen_Ecc_LOW,
                              qrcodegen_VERSION_MIN, max_version, qrcodegen_Mask_AUTO, true)) {
        return false;
    }
    const int count = qrcodegen_getSize(code.data());
    modules_ = {PixelFormat::L8, count, count};
    for (int y = 0; y < count; ++y) {
        for (int x = 0; x < count; ++x) {
            set_pixel(modules_.surface(), x, y,
                      qrcodegen_getModule(code.data(), x, y) ? black : white);
        }
    }
    return true;
}

void QrCode::draw(const Painter& painter) {
    const Area box = inner_area();
    painter.fill(Area::at(box.x1, box.y1, side_, side_), white);
    if (const Coord count = modules_.bitmap().width; count != 0) {
        // Whole pixels only: 21 modules in 64 pixels get 3 each, which makes 63, and the odd pixel
        // stays at the right and bottom.
        const Coord side = side_ / count * count;
        const Coord margin = (side_ - side) / 2;
        painter.draw_bitmap(Area::at(box.x1 + margin, box.y1 + margin, side, side),
                            modules_.bitmap());
    }
}

} // namespace gfx
