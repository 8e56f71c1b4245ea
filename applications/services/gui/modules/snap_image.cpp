#include "applications/services/gui/modules/snap_image.h"

#include "lib/vesk/vesk.h"

using gfx::Coord;

namespace {

constexpr gfx::Class snap_image_lvgl_class{.name = "widget-snap-image", .base = &widget_lvgl_class};

constexpr size_t kChannels = 3;
constexpr unsigned kBlurStrengthPerPass = 127;

/// What lies outside the picture counts as black, so the edges fade.
uint8_t box_average(const gfx::Bitmap& picture, Coord x, Coord y, size_t channel) {
    const gfx::Area box = gfx::Area::at(x - 1, y - 1, 3, 3).intersection(picture.area());
    unsigned sum = 0;
    for (Coord row = box.y1; row <= box.y2; ++row) {
        for (Coord column = box.x1; column <= box.x2; ++column) {
            sum += picture.pixel(column, row)[channel];
        }
    }
    return static_cast<uint8_t>(sum / 9);
}

void blur(gfx::DrawBuffer& picture, uint8_t strength) {
    const gfx::Surface out = picture.surface();
    for (unsigned pass = 0; pass < strength / kBlurStrengthPerPass; ++pass) {
        const gfx::DrawBuffer before = picture;
        for (Coord y = 0; y < out.height; ++y) {
            for (Coord x = 0; x < out.width; ++x) {
                for (size_t channel = 0; channel < kChannels; ++channel) {
                    out.pixel(x, y)[channel] = box_average(before.bitmap(), x, y, channel);
                }
            }
        }
    }
}

void dim(gfx::DrawBuffer& picture, uint8_t strength) {
    for (uint8_t& channel : picture.surface().bytes()) {
        channel = gfx::mix(uint8_t{0}, channel, strength);
    }
}

using EffectHandler = void (*)(gfx::DrawBuffer& picture, uint8_t strength);
constexpr EffectHandler effect_handlers[SnapImageEffectsCount] = {blur, dim};

} // namespace

SnapImage::SnapImage(gfx::Object* parent)
    : Widget{parent, snap_image_lvgl_class}, canvas_buf{display().frame().format, display().width(),
                                                        display().height()} {
    canvas->set_source(canvas_buf.bitmap());
}

SnapImage* snap_image_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<SnapImage>(parent);
}

void snap_image_set_effect(SnapImage* snap, SnapImageEffect effect, uint8_t strength) {
    vesk_check(snap && effect < SnapImageEffectsCount);
    snap->effect_strength[effect] = strength;
}

void snap_image_capture_display(SnapImage* snap) {
    vesk_check(snap);
    const gfx::Bitmap frame = snap->display().frame();
    std::copy_n(frame.data, frame.bytes().size(), snap->canvas_buf.surface().data);
    for (size_t effect = 0; effect < SnapImageEffectsCount; ++effect) {
        if (const uint8_t strength = snap->effect_strength[effect]; strength > 0) {
            vesk_check(frame.format == gfx::PixelFormat::Rgb888);
            effect_handlers[effect](snap->canvas_buf, strength);
        }
    }
    snap->canvas->invalidate();
}
