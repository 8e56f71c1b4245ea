/*
 * Builds a row of transparent bars on a grey ground and lights them one after another. One
 * animation walks the index along the bars; for each index it applies, light_element() starts a
 * lasting fade on the bar and a brief white flash on the bar's child. A fade that ends on the last
 * bar runs the completed callback.
 */
#include "applications/main/kelmo/widgets/summary_view.h"

#include "applications/main/kelmo/widgets/helpers.h"
#include "lib/vesk/check.h"

namespace prop = gfx::prop;
using gfx::rgb;

namespace {

constexpr gfx::Class summary_view_lvgl_class = content_class("widget-summary-view");

constexpr uint32_t kMaxElements = 10;
constexpr uint32_t kFadeMs = 340;

void add_element(SummaryView* view, gfx::Coord width) {
    auto* bar = gfx::create<gfx::Object>(view);
    set_gradient(bar, {rgb(0xF4001D), rgb(0x580000)});
    bar->set_size(width, 7).set(prop::bg_opacity, gfx::transparent);
    gfx::create<gfx::Object>(bar)
        ->set_size(full, full)
        .set_background(gfx::white, gfx::transparent);
}

void light_element(SummaryView* view, size_t index) {
    // The index is the place among the children, so nothing but bars may be added to the view, and
    // the flash has to stay the first child of its bar.
    gfx::Object* bar = view->children()[index];
    gfx::Object* flash = bar->children().front();
    // The callback is looked up when the fade ends, so it can still be set while the sequence
    // runs.
    const auto completed = [view, bar] {
        if (bar == view->children().back() && view->completed_callback) view->completed_callback();
    };
    bar->animate("fade", {.to = gfx::opaque,
                          .duration = kFadeMs,
                          .apply = animating(bar, prop::bg_opacity),
                          .completed = completed});
    flash->animate("flash", {.to = gfx::opaque,
                             .duration = kFadeMs / 2,
                             .reverse_duration = kFadeMs / 2,
                             .apply = animating(flash, prop::bg_opacity)});
}

} // namespace

SummaryView::SummaryView(gfx::Object* parent) : Widget{parent, summary_view_lvgl_class} {
    set_gradient(this, {rgb(0x4F4B4B), rgb(0x2C2C2C)});
    set_flex_flow(gfx::FlexFlow::Row).set(prop::radius, 2).set(prop::clip_corner, true);
}

SummaryView* summary_view_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<SummaryView>(parent);
}

void summary_view_set_cycles_count(SummaryView* view, uint32_t cycles_count) {
    // 0 would give the sequence an end index of -1.
    vesk_check(cycles_count > 0);
    const uint32_t count = std::min(cycles_count, kMaxElements);
    uint32_t duration = 0;
    for (uint32_t index = 0; index < count; ++index) {
        add_element(view, static_cast<gfx::Coord>(70 / count));
        // The steps are 500, 340, 170, 113 and from then on 85 ms. Three bars of 70 / 3 = 23
        // pixels thus take 500 + 340 + 170 = 1010 ms.
        duration += index == 0 ? 500 : std::max<uint32_t>(85, kFadeMs / index);
    }
    const auto apply = [view](int32_t index) { light_element(view, static_cast<size_t>(index)); };
    // With early_apply on, index 0 would be applied, and the first bar lit, before the delay is
    // over.
    view->animate("sequence", {.to = static_cast<int32_t>(count - 1),
                               .duration = duration,
                               .delay = 500,
                               .path = gfx::ease_in,
                               .early_apply = false,
                               .apply = apply});
}

void summary_view_set_completed_callback(SummaryView* view, SummaryViewCallback callback) {
    view->completed_callback = std::move(callback);
}
