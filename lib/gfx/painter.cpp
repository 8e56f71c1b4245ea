/*
 * Paints rectangles, gradients, borders, bitmaps and masks into a surface in software. Apart from
 * the row copies in `fill` and the alpha edits in `cut_corners`, drawing goes through `paint`: it
 * clips the area, has a callback compute short runs of pixels and passes each to `blend_run`,
 * which applies the blend mode and writes through the surface's codec. `Outline` supplies the
 * coverage that rounds corners. Callbacks measure from the whole area, not its visible part, so a
 * partial redraw gives the same pixels as a full one.
 */
#include "lib/gfx/painter.h"

#include "lib/gfx/pixel.h"

#include <array>
#include <cstring>

namespace gfx {
namespace {

/// Everything is painted in runs of at most this many pixels of one row.
constexpr Coord kRunLength = 80;

using Run = std::span<Pixel>;

// `under` is what the surface holds. `blend_run` keeps `Normal` away from here, so the default is
// the difference, taken from the larger value to stay unsigned.
uint8_t combine(BlendMode mode, uint8_t over, uint8_t under) {
    switch (mode) {
    case BlendMode::Additive: return static_cast<uint8_t>(std::min(under + over, 255));
    case BlendMode::Subtractive: return static_cast<uint8_t>(std::max(under - over, 0));
    case BlendMode::Multiply: return scale(under, over);
    default: return static_cast<uint8_t>(under > over ? under - over : over - under);
    }
}

/// Replaces the colours of `run` by what `mode` makes of them and the pixels at `at`.
template <typename Codec>
void combine_run(Run run, const uint8_t* at, BlendMode mode) {
    // Only the colour changes; `blend_run` then lays it over the old pixel with the run's own
    // alpha. That is how opacity weakens a mode: adding 102 to 204 gives 255, and at opacity 51
    // the pixel ends near 214.
    for (Pixel& pixel : run) {
        const Pixel found = Codec::load(at);
        // Both displays are black where nothing is drawn, so that is what shines through.
        const Rgb under = Codec::has_alpha ? mix(found.color, black, found.alpha) : found.color;
        pixel.color = {combine(mode, pixel.color.b, under.b), combine(mode, pixel.color.g, under.g),
                       combine(mode, pixel.color.r, under.r)};
        at += Codec::size;
    }
}

// `over.alpha` must be above 0, or the division could be by zero; `blend_run` skips transparent
// pixels. On a translucent pixel `share` is the part of the joint alpha that `over` contributes:
// alpha 128 over alpha 0 gives alpha 128 and a share of 255, the new colour unmixed.
Pixel lay_over(Pixel over, Pixel under) {
    if (under.alpha == opaque) return {mix(over.color, under.color, over.alpha), opaque};
    const unsigned alpha = over.alpha + scale(under.alpha, opaque - over.alpha);
    const auto share = static_cast<uint8_t>(over.alpha * 255U / alpha);
    return {mix(over.color, under.color, share), static_cast<Opacity>(alpha)};
}

void blend_run(Run run, PixelFormat format, uint8_t* at, BlendMode mode) {
    with_format(format, [&]<typename Codec>(Codec) {
        if (mode != BlendMode::Normal) combine_run<Codec>(run, at, mode);
        uint8_t* target = at;
        for (const Pixel pixel : run) {
            if (pixel.alpha == opaque) {
                Codec::store(target, pixel);
            } else if (pixel.alpha != transparent) {
                Codec::store(target, lay_over(pixel, Codec::load(target)));
            }
            target += Codec::size;
        }
    });
}

/// A rectangle with round corners.
class Outline {
public:
    // Corners must not overlap, so a side of 7 allows a radius of at most 3. The inside of a wide
    // border can ask for a negative radius, which becomes 0.
    Outline(const Area& area, Coord radius)
        : area_{area}, radius_{std::max<Coord>(
                           0, std::min({radius, area.width() / 2, area.height() / 2}))} {}

    Coord radius() const { return radius_; }
    bool has_corners_in_row(Coord y) const {
        return y < area_.y1 + radius_ || y > area_.y2 - radius_;
    }

    /// How much of the pixel lies inside.
    Opacity coverage(Coord x, Coord y) const {
        if (!area_.contains(x, y)) return transparent;
        // In whole pixels outwards from the centre of the nearest corner's circle.
        const Coord dx = std::max(area_.x1 + radius_ - 1 - x, x - (area_.x2 - radius_ + 1));
        const Coord dy = std::max(area_.y1 + radius_ - 1 - y, y - (area_.y2 - radius_ + 1));
        // Negative on either axis means that the pixel lies between the corners, where the edge is
        // straight.
        if (dx < 0 || dy < 0) return opaque;
        // Sixteen samples, at the odd eighths of the pixel.
        const int64_t limit = int64_t{64} * radius_ * radius_;
        unsigned inside = 0;
        // With radius 4 the limit is 1024. For the pixel at (1, 1) of the area, dx and dy are 2,
        // the samples lie at 17, 19, 21 and 23, and only 23 * 23 + 23 * 23 = 1058 is outside: 15
        // of 16, or 239.
        for (int64_t sy = 8 * dy + 1; sy < 8 * dy + 8; sy += 2) {
            for (int64_t sx = 8 * dx + 1; sx < 8 * dx + 8; sx += 2) {
                inside += sx * sx + sy * sy <= limit ? 1 : 0;
            }
        }
        return static_cast<Opacity>(inside * 255 / 16);
    }

    void trim(Run run, Coord x, Coord y) const {
        if (has_corners_in_row(y)) {
            for (Pixel& pixel : run) pixel.alpha = scale(pixel.alpha, coverage(x++, y));
        }
    }

private:
    Area area_;
    Coord radius_;
};

/// The fill of a rectangle at `position` of `length` pixels along its gradient.
Pixel gradient_pixel(const RectLook& look, Coord position, Coord length) {
    // The last pixel lands exactly on 255. In a width of 6, position 1 is at 51; with stops 0 and
    // 102 its ratio is 127, about halfway.
    const Coord along = length > 1 ? position * 255 / (length - 1) : 0;
    // Equal stops give a hard edge instead of a division by zero.
    const Coord span = std::max<Coord>(look.end_stop - look.start_stop, 1);
    const auto ratio =
        static_cast<uint8_t>(std::clamp<Coord>((along - look.start_stop) * 255 / span, 0, 255));
    return {mix(look.gradient_color, look.color, ratio),
            scale(mix(look.end_opacity, look.start_opacity, ratio), look.opacity)};
}

void fill_run(Run run, const RectLook& look, const Area& area, Coord x, Coord y) {
    if (look.gradient == GradientDirection::Horizontal) {
        for (Pixel& pixel : run) pixel = gradient_pixel(look, x++ - area.x1, area.width());
        return;
    }
    const bool plain = look.gradient == GradientDirection::None;
    // A run lies in one row, so without a horizontal gradient one pixel serves for all of it.
    std::fill(run.begin(), run.end(),
              plain ? Pixel{look.color, look.opacity}
                    : gradient_pixel(look, y - area.y1, area.height()));
}

/// Reads the part of `bitmap` that falls on a run at (x, y) when it is stretched over `area`.
void read_run(Run run, const Bitmap& bitmap, const Area& area, Coord x, Coord y) {
    const auto source = [](Coord position, Coord from, Coord to) {
        return from == to ? position : static_cast<Coord>(int64_t{position} * to / from);
    };
    const uint8_t* row = bitmap.pixel(0, source(y - area.y1, area.height(), bitmap.height));
    with_format(bitmap.format, [&]<typename Codec>(Codec) {
        // Steps through the columns with a remainder instead of dividing for each pixel.
        const Coord width = area.width();
        const Coord source_width = bitmap.width;
        const uint8_t* at =
            row + static_cast<size_t>(source(x - area.x1, width, source_width)) * Codec::size;
        if (width == source_width) {
            for (Pixel& pixel : run) {
                pixel = Codec::load(at);
                at += Codec::size;
            }
            return;
        }
        // Starts with what the division left over, so a run may begin in the middle of a stretched
        // pixel. From 3 columns to 6, `at` moves on at every second pixel; from 6 to 3 the inner
        // loop steps twice for each.
        auto remainder = static_cast<Coord>(int64_t{x - area.x1} * source_width % width);
        for (Pixel& pixel : run) {
            pixel = Codec::load(at);
            for (remainder += source_width; remainder >= width; remainder -= width) {
                at += Codec::size;
            }
        }
    });
}

} // namespace

Painter::Painter(const Surface& surface, Point origin)
    : surface_{surface}, origin_{origin}, clip_{surface.area().moved(origin.x, origin.y)} {}

Painter Painter::clipped(const Area& area) const {
    Painter painter = *this;
    painter.clip_ = clip_.intersection(area);
    return painter;
}

// `source` must set the colour and alpha of each pixel in the run, since the buffer is reused. A
// visible width of 200 comes in runs of 80, 80 and 40.
template <typename Source>
void Painter::paint(const Area& area, BlendMode mode, const Source& source) const {
    const Area visible = clip_.intersection(area);
    if (visible.empty()) return;
    std::array<Pixel, kRunLength> pixels;
    for (Coord y = visible.y1; y <= visible.y2; ++y) {
        for (Coord x = visible.x1; x <= visible.x2; x += kRunLength) {
            const Run run{pixels.data(),
                          static_cast<size_t>(std::min(kRunLength, visible.x2 - x + 1))};
            source(run, x, y);
            blend_run(run, surface_.format, pixel(x, y), mode);
        }
    }
}

void Painter::fill(const Area& area, Rgb color, Opacity opacity) const {
    const Area visible = clip_.intersection(area);
    if (visible.empty() || opacity == transparent) return;
    // Opaque rows are all alike: paint one and copy it.
    const Coord last_painted = opacity == opaque ? visible.y1 : visible.y2;
    paint({visible.x1, visible.y1, visible.x2, last_painted}, BlendMode::Normal,
          [&](Run run, Coord, Coord) {
              std::fill(run.begin(), run.end(), Pixel{color, opacity});
          });
    // Only the visible width is copied, so pixels beside the clip area stay. After a translucent
    // fill no rows are left for this loop.
    const size_t row_size = static_cast<size_t>(visible.width()) * bytes_per_pixel(format());
    for (Coord y = last_painted + 1; y <= visible.y2; ++y) {
        std::memcpy(pixel(visible.x1, y), pixel(visible.x1, visible.y1), row_size);
    }
}

void Painter::draw_rect(const Area& area, const RectLook& look) const {
    const Outline outer{area, look.radius};
    const auto fill_rows = [&](Coord first, Coord last) {
        paint({area.x1, first, area.x2, last}, BlendMode::Normal, [&](Run run, Coord x, Coord y) {
            fill_run(run, look, area, x, y);
            outer.trim(run, x, y);
        });
    };
    if (look.opacity != transparent && look.gradient == GradientDirection::None) {
        // Only the rows with corners need looking at pixel by pixel.
        const Area band{area.x1, area.y1 + outer.radius(), area.x2, area.y2 - outer.radius()};
        // The three parts must not overlap, or a translucent fill would be laid on twice. For 10
        // rows and radius 4 they are rows 0 to 3, 4 to 5 and 6 to 9; for 8 rows the band is empty.
        fill_rows(area.y1, band.y1 - 1);
        fill(band, look.color, look.opacity);
        fill_rows(band.y2 + 1, area.y2);
    } else if (look.opacity != transparent) {
        fill_rows(area.y1, area.y2);
    }
    if (look.border_width > 0 && look.border_opacity != transparent) {
        const Coord width = clamp_coord(look.border_width);
        // Taking the width off the radius keeps both curves around the same centre, so the border
        // stays equally thick in the corners.
        const Outline inner{area.shrunk(width), outer.radius() - width};
        paint(area, BlendMode::Normal, [&](Run run, Coord x, Coord y) {
            for (Pixel& pixel : run) {
                // Within the inner outline this is 0, and `blend_run` leaves the fill as it is.
                const int ring = std::max(outer.coverage(x, y) - inner.coverage(x, y), 0);
                pixel = {look.border_color, scale(static_cast<uint8_t>(ring), look.border_opacity)};
                ++x;
            }
        });
    }
}

void Painter::draw_bitmap(const Area& area, const Bitmap& bitmap, const BitmapLook& look) const {
    if (look.opacity == transparent || bitmap.area().empty()) return;
    paint(area, look.blend_mode, [&](Run run, Coord x, Coord y) {
        read_run(run, bitmap, area, x, y);
        if (look.opacity != opaque || look.recolor_opacity != transparent) {
            for (Pixel& pixel : run) {
                pixel = {mix(look.recolor, pixel.color, look.recolor_opacity),
                         scale(pixel.alpha, look.opacity)};
            }
        }
    });
}

void Painter::draw_mask(const Area& area, std::span<const uint8_t> coverage, Rgb color,
                        Opacity opacity) const {
    paint(area, BlendMode::Normal, [&](Run run, Coord x, Coord y) {
        // `coverage` goes row by row over the whole of `area`, so a clipped run starts inside it:
        // in a width of 10, the pixel at (3, 2) is entry 23.
        auto index = static_cast<size_t>((y - area.y1) * area.width() + x - area.x1);
        for (Pixel& pixel : run) pixel = {color, scale(coverage[index++], opacity)};
    });
}

// Scales the alpha already there, so it must follow the drawing of the content, and a second call
// would thin the edge pixels again.
void Painter::cut_corners(const Area& area, Coord radius) const {
    const Outline outline{area, radius};
    const Area visible = clip_.intersection(area);
    for (Coord y = visible.y1; y <= visible.y2; ++y) {
        for (Coord x = visible.x1; outline.has_corners_in_row(y) && x <= visible.x2; ++x) {
            uint8_t& alpha = pixel(x, y)[3];
            alpha = scale(alpha, outline.coverage(x, y));
        }
    }
}

} // namespace gfx
