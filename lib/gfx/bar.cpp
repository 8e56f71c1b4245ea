/*
 * Draws a bar whose filled share follows its value, which is clamped again whenever the range
 * changes.
 */
#include "lib/gfx/bar.h"

namespace gfx {

const Class bar_class{.name = "lv_bar", .base = &object_class};

void Bar::set_range(int32_t min, int32_t max) {
    min_ = min;
    // `std::clamp` needs ordered bounds: 10 to 5 becomes 10 to 10.
    max_ = std::max(min, max);
    set_value(value_);
}

void Bar::set_value(int32_t value) {
    value_ = std::clamp(value, min_, max_);
    invalidate();
}

void Bar::draw(const Painter& painter) {
    // The product needs 64 bits. In 0 to 100, 25 fills 50 of 200 pixels; an empty range fills
    // none.
    const auto filled = [this](Coord length) {
        return clamp_coord(length * (int64_t{value_} - min_) /
                           std::max<int64_t>(int64_t{max_} - min_, 1));
    };
    Area indicator = inner_area();
    if (height() > width()) {
        indicator.y1 = indicator.y2 + 1 - filled(indicator.height());
    } else {
        indicator.x2 = indicator.x1 - 1 + filled(indicator.width());
    }
    painter.draw_rect(indicator, rect_look(Part::Indicator));
}

} // namespace gfx
