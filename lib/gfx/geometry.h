/// Coordinates, areas and lengths. The unit is the pixel; y grows downwards.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gfx {

using Coord = int32_t;

/// Every length that enters the engine is clamped to +-max_coord, so sums of them cannot overflow.
inline constexpr Coord max_coord = 1 << 20;

constexpr Coord clamp_coord(int64_t value) {
    return static_cast<Coord>(std::clamp<int64_t>(value, -max_coord, max_coord));
}

struct Point {
    Coord x = 0;
    Coord y = 0;

    constexpr bool operator==(const Point&) const = default;
};

/// Space on the four sides of something.
struct Insets {
    Point before; ///< left and top
    Point after;  ///< right and bottom

    constexpr Point total() const { return {before.x + after.x, before.y + after.y}; }
};

/// A rectangle whose edges belong to it. The default one is empty.
struct Area {
    Coord x1 = 0;
    Coord y1 = 0;
    Coord x2 = -1;
    Coord y2 = -1;

    static constexpr Area at(Coord x, Coord y, Coord width, Coord height) {
        return {x, y, x + width - 1, y + height - 1};
    }

    constexpr Coord width() const { return x2 - x1 + 1; }
    constexpr Coord height() const { return y2 - y1 + 1; }
    constexpr bool empty() const { return x2 < x1 || y2 < y1; }
    constexpr bool contains(Coord x, Coord y) const {
        return x >= x1 && x <= x2 && y >= y1 && y <= y2;
    }
    constexpr Area moved(Coord dx, Coord dy) const { return {x1 + dx, y1 + dy, x2 + dx, y2 + dy}; }
    constexpr Area shrunk(Coord by) const { return {x1 + by, y1 + by, x2 - by, y2 - by}; }
    constexpr Area intersection(const Area& other) const {
        return {std::max(x1, other.x1), std::max(y1, other.y1), std::min(x2, other.x2),
                std::min(y2, other.y2)};
    }
    /// The smallest area that holds both.
    constexpr Area joined(const Area& other) const {
        if (empty() || other.empty()) return empty() ? other : *this;
        return {std::min(x1, other.x1), std::min(y1, other.y1), std::max(x2, other.x2),
                std::max(y2, other.y2)};
    }

    constexpr bool operator==(const Area&) const = default;
};

/// A number of pixels (converts by itself), `percent(n)` of the parent's inner size, or `content`.
struct Length {
    enum class Unit : int32_t { Pixels, Percent, Content };

    constexpr Length(int64_t amount = 0, Unit in = Unit::Pixels)
        : value{clamp_coord(amount)}, unit{in} {}

    constexpr bool operator==(const Length&) const = default;

    Coord value;
    Unit unit;
};

constexpr Length percent(int32_t value) {
    return {value, Length::Unit::Percent};
}

inline constexpr Length content{0, Length::Unit::Content};

enum class Align : uint8_t {
    Default,
    TopLeft,
    TopMid,
    TopRight,
    BottomLeft,
    BottomMid,
    BottomRight,
    LeftMid,
    RightMid,
    Center,
};

} // namespace gfx
