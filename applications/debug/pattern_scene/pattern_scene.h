/// What the two display tests share: Ok and Start choose the next pattern, the encoder chooses the
/// colour, and the picture is drawn again and again so that it can move.
#pragma once

#include "applications/app_frame/app_frame.h"
#include "applications/services/gui/modules/canvas.h"
#include "applications/services/gui/modules/label.h"

#include <cstdlib>

class PatternScene : public AppScene<SingleSceneApp> {
public:
    PatternScene(SingleSceneApp& app, size_t pattern_count, size_t color_count) : AppScene{app} {
        on_keys({InputKeyOk, InputKeyStart}, [=, this] { step(pattern_, 1, pattern_count); });
        on_keys({InputKeyDown}, [=, this] { step(color_, 1, color_count); });
        on_keys({InputKeyUp}, [=, this] { step(color_, color_count - 1, color_count); });
        every(kFrameMs, [this] { redraw(); });
        post([this] { redraw(); });
    }

private:
    static constexpr uint32_t kFrameMs = 16;

    /// Runs under the GUI lock.
    virtual void draw(size_t pattern, size_t color) = 0;

    void step(size_t& index, size_t distance, size_t count) {
        index = (index + distance) % count;
        redraw();
    }

    void redraw() {
        const GuiLock lock;
        draw(pattern_, color_);
    }

    size_t pattern_ = 0;
    size_t color_ = 0;
};

/// Clears the canvas and has `paint` draw on it in one batch, lines and fills being `color`.
template <typename Paint>
void paint_pattern(Canvas* canvas, Color color, Paint paint) {
    canvas_draw_begin(canvas);
    canvas_clear(canvas);
    canvas_set_fill_color(canvas, color);
    canvas_set_line_color(canvas, color);
    canvas_set_line_width(canvas, 1);
    paint();
    canvas_draw_end(canvas);
}

inline void fill_rect(Canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height) {
    canvas_set_line_width(canvas, 0);
    canvas_draw_rect(canvas, x, y, width, height, true);
}

/// Fills the squares whose column and row have the same parity.
inline void fill_chessboard(Canvas* canvas, int32_t width, int32_t height, int32_t side) {
    for (int32_t y = 0; y < height; y += side) {
        for (int32_t x = y % (2 * side); x < width; x += 2 * side) {
            fill_rect(canvas, x, y, side, side);
        }
    }
}

inline int32_t random_below(int32_t limit) {
    return std::rand() % limit;
}
