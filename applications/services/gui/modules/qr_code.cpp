#include "applications/services/gui/modules/qr_code.h"

#include "lib/vesk/vesk.h"

namespace {

constexpr gfx::Class qr_code_card_lvgl_class{.name = "widget-qr_code", .base = &widget_lvgl_class};
constexpr gfx::Class qr_code_qr_lvgl_class{.name = "qr_code-qr", .base = &gfx::qr_code_class};

} // namespace

QRCode::QRCode(gfx::Object* parent)
    : Widget{parent, qr_code_card_lvgl_class}, qr_code{gfx::create<gfx::QrCode>(
                                                   this, qr_code_qr_lvgl_class)} {}

QRCode* qr_code_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<QRCode>(parent);
}

void qr_code_set_size(QRCode* qr_code, int32_t pixels) {
    vesk_check(qr_code);
    qr_code->qr_code->set_side(pixels);
}

void qr_code_set_data(QRCode* qr_code, std::string_view text) {
    vesk_check(qr_code);
    const bool is_encoded = qr_code->qr_code->set_data(text);
    vesk_check(is_encoded);
}
