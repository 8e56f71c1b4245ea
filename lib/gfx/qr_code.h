#pragma once

#include "lib/gfx/object.h"

namespace gfx {

extern const Class qr_code_class;

/// A black-on-white QR code in the middle of a white square, with as many whole pixels to a module
/// as fit. The quiet zone is left to the parent.
class QrCode : public Object {
public:
    explicit QrCode(Object* parent, const Class& kind = qr_code_class) : Object{parent, kind} {}

    /// The side of the square, in pixels.
    void set_side(Coord side);
    /// False, showing an empty square, when no code of at most `side` modules holds `data`.
    bool set_data(std::string_view data);

protected:
    void draw(const Painter& painter) override;
    Point own_size(Coord) const override { return {side_, side_}; }

private:
    DrawBuffer modules_;
    Coord side_ = 64;
};

} // namespace gfx
