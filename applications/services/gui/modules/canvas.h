/// A surface to draw on by hand; black at first. Colours are drawn opaque, whatever their alpha.
/// Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

struct Canvas : Widget {
    Canvas(gfx::Object* parent, int32_t width, int32_t height);

    struct Rectangle {
        gfx::Area area;
        gfx::RectLook look;
    };

    gfx::Image* const canvas = gfx::create<gfx::Image>(this);
    gfx::DrawBuffer draw_buf;
    gfx::Rgb fill_color = gfx::white;
    gfx::Rgb line_color = gfx::white;
    int32_t line_width = 1;
    std::vector<Rectangle> layer; ///< what the open batch has queued
    unsigned draw_nested = 0;
};

Canvas* canvas_alloc(Widget* parent, int32_t width, int32_t height);
inline void canvas_free(Canvas* canvas) {
    widget_free(canvas);
}
inline Widget* canvas_get_base(Canvas* canvas) {
    return canvas;
}

/// Batches nest. What was drawn shows when the outermost one ends.
void canvas_draw_begin(Canvas* canvas);
void canvas_draw_end(Canvas* canvas);

void canvas_set_fill_color(Canvas* canvas, Color color);
void canvas_set_line_color(Canvas* canvas, Color color);
/// For the outline of rectangles; a line is always one pixel wide.
void canvas_set_line_width(Canvas* canvas, int32_t pixels);

void canvas_clear(Canvas* canvas);
void canvas_fill(Canvas* canvas);
/// What lies outside the canvas is ignored.
void canvas_draw_pixel(Canvas* canvas, int32_t x, int32_t y, Color color);
void canvas_draw_line(Canvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
/// Only within a batch; it is drawn when that ends, over the batch's pixels and lines.
void canvas_draw_rect(Canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool fill);
