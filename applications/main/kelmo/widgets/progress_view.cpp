/*
 * Draws work and rest intervals as a row of bars, work at even indexes and rest at odd ones. One
 * call creates the bars, paints each by its place relative to interval_idx and moves a long row
 * along. The animations it starts then run on their own.
 */
#include "applications/main/kelmo/widgets/progress_view.h"

#include "applications/main/kelmo/widgets/helpers.h"
#include "lib/vesk/check.h"

namespace prop = gfx::prop;
using gfx::rgb;

namespace {

constexpr gfx::Class progress_view_lvgl_class = row_class("widget-progress-view");

// The last index of these tables is the kind of interval: work, rest.

/// By cycles. With their gaps the bars fill the display; more than seven cycles scroll.
constexpr uint8_t kBarWidths[][2] = {{72, 0}, {31, 8}, {18, 7}, {12, 6}, {8, 6}, {7, 4}, {6, 3}};
constexpr Gradient element_color[] = {{rgb(0xFF0002), rgb(0x9B0000)},
                                      {rgb(0x00E96B), rgb(0x00833D)}};
constexpr Gradient element_color_hl[] = {{rgb(0xFE567A), rgb(0xE80919)},
                                         {rgb(0x00FB91), rgb(0x00FB91)}};
constexpr gfx::Rgb kFutureColor = rgb(0x656C6F);

// At the narrowest widths bars 0 to 12 fit the display. For interval 5 the bar seven ahead is 12,
// still in view, so scrolling starts with interval 6.
constexpr uint32_t kLastUnscrolledIndex = 5;
constexpr uint32_t kBarsShownAhead = 7;

// The bar already has its colour, under a grey cover. The cover is held at the right edge while
// its width shrinks from 100 percent, so the colour comes out from the left.
void uncover(gfx::Object* bar) {
    auto* cover = gfx::create<gfx::Object>(bar);
    set_gradient(cover, {rgb(0x9FAAAF), kFutureColor}, gfx::GradientDirection::Horizontal);
    cover->set_size(full, full).align(gfx::Align::TopRight);
    const auto apply = [cover](int32_t share) { cover->set(prop::width, gfx::percent(share)); };
    cover->animate("shrink", {.from = 100, .duration = 333, .delay = 1000, .apply = apply});
}

void blink(gfx::Object* bar, Gradient highlight) {
    const auto apply = [=](int32_t value) {
        const auto ratio = static_cast<uint8_t>(value);
        set_gradient(bar, {gfx::mix(highlight.from, kFutureColor, ratio),
                           gfx::mix(highlight.to, kFutureColor, ratio)});
    };
    bar->animate("blink", {.to = 255,
                           .duration = 500,
                           .delay = 1000,
                           .path = {204, 0, 716, 1024},
                           .reverse_duration = 1500,
                           .reverse_path = gfx::Path{716, 0, 204, 1024},
                           .repeat = true,
                           .apply = apply});
}

// With interval_idx 2 and wait_next, bars 0 to 2 are darkened, 3 blinks and later ones stay grey.
// Without it, 0 and 1 have their full colour and 2 is uncovered. An index past the last bar leaves
// nothing to blink or uncover.
void paint(gfx::Object* bar, uint32_t index, uint32_t interval_idx, bool wait_next) {
    const Gradient color = element_color[index % 2];
    if (index > interval_idx) {
        bar->set_background(kFutureColor);
        if (wait_next && index == interval_idx + 1) blink(bar, element_color_hl[index % 2]);
    } else if (wait_next) {
        set_gradient(bar, {gfx::darken(color.from, 127), gfx::darken(color.to, 127)});
    } else {
        set_gradient(bar, color);
        if (index == interval_idx) uncover(bar);
    }
}

} // namespace

ProgressView::ProgressView(gfx::Object* parent) : Widget{parent, progress_view_lvgl_class} {
    set_flex_flow(gfx::FlexFlow::Row).set(prop::pad_column, 1);
    on(gfx::EventCode::ScrollBegin, [](gfx::Event& event) {
        if (event.animation) event.animation->delay = 600;
    });
}

ProgressView* progress_view_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<ProgressView>(parent);
}

void progress_view_set_progress(ProgressView* view, uint32_t interval_idx, uint32_t cycles_count,
                                bool wait_next) {
    // 0 would reach in front of the table and make the number of bars wrap round.
    vesk_check(cycles_count > 0);
    // Three cycles take {18, 7}: 18 + 7 + 18 + 7 + 18 and four gaps of 1 make 72. From seven
    // cycles on, the last row serves.
    const auto& widths = kBarWidths[std::min<size_t>(cycles_count, std::size(kBarWidths)) - 1];
    // No rest follows the last work interval.
    const uint32_t bar_count = 2 * cycles_count - 1;
    for (uint32_t index = 0; index < bar_count; ++index) {
        auto* bar = gfx::create<gfx::Object>(view);
        bar->set_size(widths[index % 2], 3).set(prop::radius, 1);
        paint(bar, index, interval_idx, wait_next);
    }
    if (interval_idx > kLastUnscrolledIndex) {
        gfx::Object* bar =
            view->children()[std::min(bar_count - 1, interval_idx + kBarsShownAhead)];
        bar->scroll_into_view(wait_next ? gfx::Animate::No : gfx::Animate::Yes);
    }
}
