/*
 * Draws a table of test patterns in sixteen shades of grey on a canvas in the system layer of the
 * back display. PatternScene picks the pattern and the shade and calls draw(), which stores the
 * shade in the shared Pen and runs the pattern's function inside paint_pattern(). The tear
 * positions live in the Pen too, so they carry over from one frame to the next.
 */
#include "applications/debug/back_display_test/back_display_test_app.h"

#include "applications/debug/pattern_scene/pattern_scene.h"

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 80;
constexpr int32_t kShades = 16;
constexpr int32_t kDarkest = kShades - 1;
constexpr int32_t kTearWidth = 10;
constexpr int32_t kTearSpeed = 5;

struct Pen {
    Canvas* canvas = nullptr;
    int32_t shade = 0; ///< 0 is white
    int32_t tear_x = 0;
    int32_t tear_y = 0;
};

constexpr Color grey(int32_t value) {
    const auto byte = static_cast<uint8_t>(value);
    return {byte, byte, byte};
}

// Spreads the shades evenly over a byte, since 15 * 0x11 is 255: shade 0 gives 255, shade 1 gives
// 238 and shade 15 gives 0.
constexpr Color shade_color(int32_t shade) {
    return grey(0x11 * (kDarkest - shade));
}

gfx::Point random_point() {
    return {random_below(kWidth), random_below(kHeight)};
}

void fill(Pen& pen) {
    canvas_fill(pen.canvas);
}

// paint_pattern() has already set the chosen shade as the fill colour, so it has to be replaced
// before the fill. Shade 3 fills with shade 12.
void fill_inverted(Pen& pen) {
    canvas_set_fill_color(pen.canvas, shade_color(kDarkest - pen.shade));
    canvas_fill(pen.canvas);
}

void checker(Pen& pen) {
    fill_chessboard(pen.canvas, kWidth, kHeight, 16);
}

enum class Bands { Columns, Rows };

// Draws the shades from `first` up to, but not including, `end`. Each band has a fixed place, so a
// shorter range leaves the rest of the cleared canvas bare. A column is 160 / 16 = 10 pixels wide
// and a row 80 / 16 = 5 high; shade 3 starts at x = 30 or y = 15.
void bands(Pen& pen, Bands kind, int32_t first, int32_t end) {
    for (int32_t shade = first; shade < end; ++shade) {
        canvas_set_fill_color(pen.canvas, shade_color(shade));
        if (kind == Bands::Columns) {
            fill_rect(pen.canvas, shade * kWidth / kShades, 0, kWidth / kShades, kHeight);
        } else {
            fill_rect(pen.canvas, 0, shade * kHeight / kShades, kWidth, kHeight / kShades);
        }
    }
}

/// The encoder takes bands away from the bright end.
template <Bands Kind>
void gradient(Pen& pen) {
    // Shade 4 leaves bands 4 to 15, and shade 15 only the darkest one.
    bands(pen, Kind, pen.shade, kShades);
}

/// And here from the dark end.
template <Bands Kind>
void reverse_gradient(Pen& pen) {
    // Shade 4 leaves bands 0 to 10; at shade 15 the range is empty and no band is drawn.
    bands(pen, Kind, 0, kDarkest - pen.shade);
}

template <typename NextColor>
void scatter(Pen& pen, NextColor next_color) {
    // That is 1280 points a frame. Points may coincide, so at most a tenth of the pixels change.
    for (int32_t count = 0; count < kWidth * kHeight / 10; ++count) {
        const gfx::Point point = random_point();
        canvas_draw_pixel(pen.canvas, point.x, point.y, next_color());
    }
}

void random_pixels(Pen& pen) {
    scatter(pen, [&] { return shade_color(pen.shade); });
}

void random_greys(Pen& pen) {
    const int32_t limit = shade_color(pen.shade).r;
    // random_below() divides by its limit, so 0 must not reach it: black takes the full range of
    // 256 greys instead. Shade 5 has the value 170 and gives greys from 0 to 169.
    scatter(pen, [limit] { return grey(random_below(limit != 0 ? limit : 256)); });
}

void random_lines(Pen& pen) {
    for (int count = 0; count < 30; ++count) {
        const gfx::Point from = random_point();
        const gfx::Point to = random_point();
        canvas_draw_line(pen.canvas, from.x, from.y, to.x, to.y);
    }
}

void random_squares(Pen& pen) {
    for (int count = 0; count < 10; ++count) {
        const gfx::Point corner = random_point();
        const int32_t side = random_below(20);
        fill_rect(pen.canvas, corner.x, corner.y, side, side);
    }
}

void vertical_tear(Pen& pen) {
    canvas_draw_rect(pen.canvas, pen.tear_x, 0, kTearWidth, kHeight, true);
    // Every redraw moves the bar, also one caused by a key. It wraps after 160 / 5 = 32 redraws,
    // going from 155 back to 0.
    pen.tear_x = (pen.tear_x + kTearSpeed) % kWidth;
}

void horizontal_tear(Pen& pen) {
    canvas_draw_rect(pen.canvas, 0, pen.tear_y, kWidth, kTearWidth, true);
    pen.tear_y = (pen.tear_y + kTearSpeed) % kHeight;
}

struct BackDisplayTestPattern {
    void (*draw)(Pen& pen);
    const char* name;
};

constexpr BackDisplayTestPattern back_display_test_patterns[] = {
    {fill, "Fill"},
    {fill_inverted, "Fill inverted"},
    {checker, "Checker"},
    {gradient<Bands::Columns>, "Gradient H"},
    {gradient<Bands::Rows>, "Gradient V"},
    {reverse_gradient<Bands::Columns>, "Gradient HR"},
    {reverse_gradient<Bands::Rows>, "Gradient VR"},
    {random_pixels, "Rand"},
    {random_greys, "Rand Gr"},
    {random_lines, "Rand Lines"},
    {random_squares, "Rand Squares"},
    {vertical_tear, "Tearing V"},
    {horizontal_tear, "Tearing H"},
};

class BackDisplayTestApp : public PatternScene {
public:
    explicit BackDisplayTestApp(SingleSceneApp& app)
        : PatternScene{app, std::size(back_display_test_patterns), kShades} {
        const GuiLock lock;
        pattern_label_ = label_alloc(front_window());
        label_set_line_spacing(pattern_label_, -2);
        // The longest names are wider than the matrix.
        pattern_label_->set(gfx::prop::width, gfx::percent(100));
        label_set_long_content_mode(pattern_label_, LabelLongContentModeScroll);
        // The canvas hangs from the root of the system layer and not from a window of the scene,
        // so canvas_ owns it; the Pen only borrows the pointer.
        canvas_.reset(canvas_alloc(gui_get_root(app.gui(), GuiLayerIdSystem, GuiDisplayIdBack),
                                   kWidth, kHeight));
        pen_.canvas = canvas_.get();
    }

private:
    void draw(size_t pattern_index, size_t color_index) override {
        const BackDisplayTestPattern& pattern = back_display_test_patterns[pattern_index];
        pen_.shade = static_cast<int32_t>(color_index);
        paint_pattern(pen_.canvas, shade_color(pen_.shade), [&] { pattern.draw(pen_); });
        // The label gives brightness, not the shade number: shade 0 reads 100%, shade 3 reads 80%
        // and shade 15 reads 0%.
        label_set_text_fmt(pattern_label_, "Color: %.0f%%\nPattern: %s",
                           100.0 * (kDarkest - pen_.shade) / kDarkest, pattern.name);
    }

    WidgetPtr<Canvas> canvas_;
    Pen pen_;
    Label* pattern_label_ = nullptr;
};

} // namespace

int32_t back_display_test(void* argument) {
    return run_single_scene<BackDisplayTestApp>(argument);
}
