/// The software renderer. A painter draws on a surface at once, within its clip area.
#pragma once

#include "lib/gfx/bitmap.h"

namespace gfx {

enum class GradientDirection : uint8_t { None, Vertical, Horizontal };

/// The fill runs from `color` to `gradient_color`; the border lies inside the area, over the fill.
struct RectLook {
    Rgb color = white;
    Opacity opacity = transparent;
    Coord radius = 0;
    GradientDirection gradient = GradientDirection::None;
    Rgb gradient_color = black;
    Opacity start_opacity = opaque;
    Opacity end_opacity = opaque;
    uint8_t start_stop = 0; ///< where along the area (0 to 255) the gradient begins
    uint8_t end_stop = 255;
    Coord border_width = 0;
    Rgb border_color = black;
    Opacity border_opacity = opaque;
};

struct BitmapLook {
    Opacity opacity = opaque;
    Rgb recolor = black;
    Opacity recolor_opacity = transparent;
    BlendMode blend_mode = BlendMode::Normal;
};

class Painter {
public:
    /// `origin` is where the surface's first pixel lies in the coordinates used for drawing.
    explicit Painter(const Surface& surface, Point origin = {});

    PixelFormat format() const { return surface_.format; }
    const Area& clip() const { return clip_; }
    /// A painter for the same surface that leaves everything outside `area` alone.
    Painter clipped(const Area& area) const;

    void fill(const Area& area, Rgb color, Opacity opacity = opaque) const;
    void draw_rect(const Area& area, const RectLook& look) const;
    /// Stretches `bitmap` over `area`, without smoothing.
    void draw_bitmap(const Area& area, const Bitmap& bitmap, const BitmapLook& look = {}) const;
    /// Paints `color` through `coverage`, one opacity for each pixel of `area`.
    void draw_mask(const Area& area, std::span<const uint8_t> coverage, Rgb color,
                   Opacity opacity) const;
    /// Makes what lies outside the rounded corners of `area` transparent. Argb8888 only.
    void cut_corners(const Area& area, Coord radius) const;

private:
    /// Has `source(run, x, y)` supply each visible run of pixels of `area`, and blends it in.
    template <typename Source>
    void paint(const Area& area, BlendMode mode, const Source& source) const;
    uint8_t* pixel(Coord x, Coord y) const { return surface_.pixel(x - origin_.x, y - origin_.y); }

    Surface surface_;
    Point origin_;
    Area clip_;
};

} // namespace gfx
