/// The pairing codes on a white card that fills the back display. Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/label.h"

struct MatterCodeView : Widget {
    explicit MatterCodeView(gfx::Object* parent);

    gfx::QrCode* const qr_code = gfx::create<gfx::QrCode>(this);
    Label* manual_code_label = nullptr;
};

MatterCodeView* matter_code_view_alloc(Widget* parent);
void matter_code_view_set_codes(MatterCodeView* view, std::string_view qr_payload,
                                std::string_view manual_code);
