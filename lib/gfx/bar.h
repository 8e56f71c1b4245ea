#pragma once

#include "lib/gfx/object.h"

namespace gfx {

extern const Class bar_class;

/// Fills its inner area with `Part::Indicator` up to a value: from the left, or from the bottom
/// when it is taller than wide. The range is 0 to 100 at first.
class Bar : public Object {
public:
    explicit Bar(Object* parent, const Class& kind = bar_class) : Object{parent, kind} {}

    void set_range(int32_t min, int32_t max);
    /// Clamped to the range.
    void set_value(int32_t value);
    int32_t value() const { return value_; }

protected:
    void draw(const Painter& painter) override;

private:
    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t value_ = 0;
};

} // namespace gfx
