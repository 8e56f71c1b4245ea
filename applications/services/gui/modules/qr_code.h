/// A QR code; on the back display it lies on a white card. Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

struct QRCode : Widget {
    explicit QRCode(gfx::Object* parent);

    gfx::QrCode* const qr_code;
};

QRCode* qr_code_alloc(Widget* parent);
inline void qr_code_free(QRCode* qr_code) {
    widget_free(qr_code);
}
inline Widget* qr_code_get_base(QRCode* qr_code) {
    return qr_code;
}

/// The side of the code without its card. Set it before the data.
void qr_code_set_size(QRCode* qr_code, int32_t pixels);
/// A text too long for a code of that size is a fatal check.
void qr_code_set_data(QRCode* qr_code, std::string_view text);
