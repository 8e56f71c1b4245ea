/*
 * Draws a table of patterns in eight colours on a canvas in the front window and names the current
 * pattern and colour on the back display. PatternScene keeps both indices and calls draw(), which
 * looks them up, puts the colour into the shared Pen and runs the pattern's function inside
 * paint_pattern(). A frame counter in the Pen drives the growing bars. Power is handled apart from
 * this, by an input handler and the destructor.
 */
#include "applications/debug/front_display_test/front_display_test_app.h"

#include "applications/debug/pattern_scene/pattern_scene.h"
#include "applications/services/front_display/front_display.h"

namespace {

constexpr int32_t kWidth = 72;
constexpr int32_t kHeight = 16;

struct Pen {
    Canvas* canvas = nullptr;
    Color color;
    uint32_t frame = 0; ///< counted by the patterns that move
};

void chess(Pen& pen) {
    fill_chessboard(pen.canvas, kWidth, kHeight, 4);
}

void horizontal_lines(Pen& pen) {
    for (int32_t y = 0; y < kHeight; y += 2) canvas_draw_line(pen.canvas, 0, y, kWidth - 1, y);
}

void vertical_lines(Pen& pen) {
    for (int32_t x = 0; x < kWidth; x += 2) canvas_draw_line(pen.canvas, x, 0, x, kHeight - 1);
}

void full_fill(Pen& pen) {
    canvas_fill(pen.canvas);
}

// 72 / 3 = 24, so bars start at x = 0, 24 and 48. The still ones are 12 pixels wide, with gaps of
// the same width.
constexpr int32_t kBarPitch = kWidth / 3;

void bars(Pen& pen, int32_t width) {
    for (int32_t x = 0; x < kWidth; x += kBarPitch) fill_rect(pen.canvas, x, 0, width, kHeight);
}

void still_bars(Pen& pen) {
    bars(pen, kBarPitch / 2);
}

template <uint32_t Speed>
void growing_bars(Pen& pen) {
    // The remainder keeps a bar narrower than the pitch: at speed 1 the width runs through 0 to
    // 23, at speed 2 through 0, 2 and so on to 22, in half as many frames. Both speeds share the
    // counter, which goes on from where the other left it. It is unsigned, so overflow merely
    // wraps.
    bars(pen, static_cast<int32_t>(Speed * pen.frame++ % kBarPitch));
}

void cross(Pen& pen) {
    canvas_draw_line(pen.canvas, 0, 0, kWidth - 1, kHeight - 1);
    canvas_draw_line(pen.canvas, 0, kHeight - 1, kWidth - 1, 0);
}

void frame(Pen& pen) {
    canvas_draw_rect(pen.canvas, 0, 0, kWidth, kHeight, false);
}

/// `shade(channel, x)` gives each channel's value in a column, of which the low byte counts.
void ramp(Pen& pen, int32_t (*shade)(uint8_t channel, int32_t x)) {
    for (int32_t x = 0; x < kWidth; ++x) {
        const auto at_x = [&](uint8_t channel) { return static_cast<uint8_t>(shade(channel, x)); };
        // The values follow the order of Color's members, which is blue, green, red, as the
        // designated initialisers in the colour table show.
        canvas_set_line_color(pen.canvas,
                              {at_x(pen.color.b), at_x(pen.color.g), at_x(pen.color.r)});
        canvas_draw_line(pen.canvas, x, 0, x, kHeight - 1);
    }
}

void gradient(Pen& pen) {
    // The product exceeds a byte and ramp() keeps its low byte. For channel 255 and a factor k
    // from 1 to 255 that byte is 256 - k, so the channel rises from left to right: x = 0 has k =
    // 255 and gives 1, x = 71 has k = 4 and gives 252. A channel of 0 stays 0.
    ramp(pen, [](uint8_t channel, int32_t x) { return channel * (255 - 255 * x / kWidth); });
}

void dim_gradient(Pen& pen) {
    // A lit channel takes the column number itself, so it runs from 0 to 71 and stays below a
    // third of the full 255.
    ramp(pen, [](uint8_t channel, int32_t x) { return channel != 0 ? x : int32_t{0}; });
}

template <int32_t OneIn>
void noise(Pen& pen) {
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // The dice are rolled for every pixel on every redraw, which makes the noise flicker.
            // With OneIn = 10, about 115 of the 1152 pixels are lit.
            if (random_below(OneIn) == 0) canvas_draw_pixel(pen.canvas, x, y, pen.color);
        }
    }
}

struct FrontDisplayTestPattern {
    void (*draw)(Pen& pen);
    const char* name;
};

constexpr FrontDisplayTestPattern front_display_test_pattern[] = {
    {chess, "Chess"},
    {horizontal_lines, "Horizontal Lines"},
    {vertical_lines, "Vertical Lines"},
    {full_fill, "Full Fill"},
    {still_bars, "Rectangulars"},
    {cross, "Cross"},
    {frame, "Frame"},
    {gradient, "Gradient"},
    {dim_gradient, "Gradient Low Brightness"},
    {growing_bars<1>, "Animated Rectangulars Fill"},
    {growing_bars<2>, "Animated Rectangulars Half Fill"},
    {noise<10>, "Animated Fill 10% Noise"},
    {noise<4>, "Animated Fill 25% Noise"},
    {noise<2>, "Animated Fill 50% Noise"},
};

struct FrontDisplayTestColor {
    const char* name;
    Color color;
};

// Channels left out are zero, which makes the empty initialiser black.
constexpr FrontDisplayTestColor front_display_test_color[] = {
    {"Red", {.r = 0xFF}},
    {"Green", {.g = 0xFF}},
    {"Blue", {.b = 0xFF}},
    {"Yellow", {.g = 0xFF, .r = 0xFF}},
    {"Cyan", {.b = 0xFF, .g = 0xFF}},
    {"Purple", {.b = 0xFF, .r = 0xFF}},
    {"White", {.b = 0xFF, .g = 0xFF, .r = 0xFF}},
    {"Black", {}},
};

class FrontDisplayTestApp : public PatternScene {
public:
    explicit FrontDisplayTestApp(SingleSceneApp& app)
        : PatternScene{app, std::size(front_display_test_pattern),
                       std::size(front_display_test_color)} {
        // Only the long press of Start is claimed. Other events return false and are left to the
        // key handlers that PatternScene has set up.
        on_input([toggle = deferred([this] { set_power(!power_on_); })](const InputEvent& event) {
            const bool is_long_start = event.type == InputTypeLong && event.key == InputKeyStart;
            if (is_long_start) toggle();
            return is_long_start;
        });

        const GuiLock lock;
        FlexLayout* column = flex_layout_alloc(back_window(), FlexLayoutTypeColumn);
        label_set_text(label_alloc(column), "Start/Ok - change pattern\nEncoder - change color");
        pattern_label_ = label_alloc(column);
        pattern_label_->set(gfx::prop::width, gfx::percent(100)); // long names wrap
        color_label_ = label_alloc(column);
        pen_.canvas = canvas_alloc(front_window(), kWidth, kHeight);
    }

    // Sleep mode is a state of the display service and not of this app, so a matrix that was
    // switched off has to be woken here. Members outlive the destructor's body, so matrix_ is
    // still open.
    ~FrontDisplayTestApp() override {
        if (!power_on_) set_power(true);
    }

private:
    void draw(size_t pattern_index, size_t color_index) override {
        const FrontDisplayTestPattern& pattern = front_display_test_pattern[pattern_index];
        const FrontDisplayTestColor& color = front_display_test_color[color_index];
        // Needed besides the colour given to paint_pattern(), because the ramps and the noise read
        // it from the Pen.
        pen_.color = color.color;
        paint_pattern(pen_.canvas, pen_.color, [&] { pattern.draw(pen_); });
        label_set_text_fmt(pattern_label_, "Pattern: %s", pattern.name);
        label_set_text_fmt(color_label_, "Color: %s", color.name);
    }

    void set_power(bool on) {
        power_on_ = on;
        // The service takes the opposite sense: power on means sleep mode off.
        front_display_sleep_mode(matrix_.get(), !on);
    }

    vesk::Record<FrontDisplaySrv> matrix_{RECORD_FRONT_DISPLAY};
    Pen pen_;
    Label* pattern_label_ = nullptr;
    Label* color_label_ = nullptr;
    bool power_on_ = true;
};

} // namespace

int32_t front_display_test_app(void* argument) {
    return run_single_scene<FrontDisplayTestApp>(argument);
}
