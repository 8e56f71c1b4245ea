/*
 * Draws into an RGB888 buffer that the widget's image has as its source. Pixels, lines and fills
 * change the buffer at once, while rectangles wait in a queue until the outermost batch ends.
 * Fills and the end of a batch invalidate the image; single pixels and lines do not, so they rely
 * on a batch around them to ask for the redraw.
 */
#include "applications/services/gui/modules/canvas.h"

#include "lib/vesk/vesk.h"

#include <cstdlib>

namespace {

constexpr gfx::Class canvas_lvgl_class{.name = "widget-canvas", .base = &widget_lvgl_class};

gfx::Surface surface_of(Canvas* canvas) {
    vesk_check(canvas);
    return canvas->draw_buf.surface();
}

void fill_with(Canvas* canvas, gfx::Rgb color) {
    const gfx::Surface surface = surface_of(canvas);
    gfx::Painter{surface}.fill(surface.area(), color);
    canvas->canvas->invalidate();
}

} // namespace

Canvas::Canvas(gfx::Object* parent, int32_t width, int32_t height)
    : Widget{parent, canvas_lvgl_class}, draw_buf{gfx::PixelFormat::Rgb888, width, height} {
    canvas->set_source(draw_buf.bitmap());
}

Canvas* canvas_alloc(Widget* parent, int32_t width, int32_t height) {
    vesk_check(parent && width > 0 && height > 0);
    return gfx::create<Canvas>(parent, width, height);
}

void canvas_draw_begin(Canvas* canvas) {
    vesk_check(canvas);
    ++canvas->draw_nested;
}

void canvas_draw_end(Canvas* canvas) {
    vesk_check(canvas && canvas->draw_nested > 0);
    // Only the outermost end paints: after two begins, the first end takes the count from 2 to 1
    // and returns, the second reaches 0.
    if (--canvas->draw_nested > 0) return;
    const gfx::Painter painter{surface_of(canvas)};
    // Rectangles are painted in the order they were queued, and the exchange leaves the queue
    // empty for the next batch.
    for (const Canvas::Rectangle& rectangle : std::exchange(canvas->layer, {})) {
        painter.draw_rect(rectangle.area, rectangle.look);
    }
    canvas->canvas->invalidate();
}

void canvas_set_fill_color(Canvas* canvas, Color color) {
    vesk_check(canvas);
    canvas->fill_color = to_rgb(color);
}

void canvas_set_line_color(Canvas* canvas, Color color) {
    vesk_check(canvas);
    canvas->line_color = to_rgb(color);
}

void canvas_set_line_width(Canvas* canvas, int32_t pixels) {
    vesk_check(canvas);
    canvas->line_width = pixels;
}

void canvas_clear(Canvas* canvas) {
    fill_with(canvas, gfx::black);
}

void canvas_fill(Canvas* canvas) {
    // Checked here too, because the colour is read before fill_with() makes its own check.
    vesk_check(canvas);
    fill_with(canvas, canvas->fill_color);
}

void canvas_draw_pixel(Canvas* canvas, int32_t x, int32_t y, Color color) {
    gfx::set_pixel(surface_of(canvas), x, y, to_rgb(color));
}

// Bresenham's algorithm.
void canvas_draw_line(Canvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const gfx::Surface surface = surface_of(canvas);
    const int32_t dx = std::abs(x2 - x1);
    const int32_t dy = std::abs(y2 - y1);
    int32_t error = dx - dy;
    // Drawn before the loop, so a line whose ends coincide still leaves one pixel.
    gfx::set_pixel(surface, x1, y1, canvas->line_color);
    while (x1 != x2 || y1 != y2) {
        // Both tests use the error from before either step, so one pass can move diagonally. From
        // (0,0) to (2,1) the error starts at 1: doubled is 2, which moves only x; then it is 0,
        // which moves both and ends at (2,1).
        const int32_t doubled = 2 * error;
        if (doubled > -dy) {
            error -= dy;
            x1 += x1 < x2 ? 1 : -1;
        }
        if (doubled < dx) {
            error += dx;
            y1 += y1 < y2 ? 1 : -1;
        }
        gfx::set_pixel(surface, x1, y1, canvas->line_color);
    }
}

void canvas_draw_rect(Canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool fill) {
    vesk_check(canvas && canvas->draw_nested > 0);
    // Colours and border width are taken now, so later setters do not alter a queued rectangle.
    // Without `fill` only the inside is transparent; the border is still drawn.
    canvas->layer.push_back({gfx::Area::at(x, y, width, height),
                             {.color = canvas->fill_color,
                              .opacity = fill ? gfx::opaque : gfx::transparent,
                              .border_width = canvas->line_width,
                              .border_color = canvas->line_color}});
}
