/*
 * Stacks the new count above the old one in a column cut to the height of one line, starts with
 * the old one in view and scrolls up to the new one after half a second.
 */
#include "applications/main/kelmo/widgets/progress_counter.h"

#include "lib/vesk/vesk.h"

#include <cinttypes>

namespace {

constexpr gfx::Class progress_counter_lvgl_class = content_class("widget-progress-counter");

} // namespace

ProgressCounter::ProgressCounter(gfx::Object* parent)
    : Widget{parent, progress_counter_lvgl_class} {
    set_flex_flow(gfx::FlexFlow::Row);
    roller->set_flex_flow(gfx::FlexFlow::Column);
}

ProgressCounter* progress_counter_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<ProgressCounter>(parent);
}

void progress_counter_set_values(ProgressCounter* counter, uint32_t done, uint32_t total) {
    // The type is unsigned, so 0 would make the previous count 4294967295.
    vesk_check(done >= 1);
    counter->done_label->set_text(vesk::format("%" PRIu32, done));
    counter->prev_label->set_text(vesk::format("%" PRIu32, done - 1));
    counter->total_label->set_text(vesk::format("/%" PRIu32, total));

    // The texts have just changed, so the height and positions used below need a fresh layout.
    counter->update_layout();
    counter->roller->set(gfx::prop::height, counter->total_label->height());
    counter->prev_label->scroll_into_view();
    const auto roll = [counter] { counter->done_label->scroll_into_view(gfx::Animate::Yes); };
    counter->animate("roll", {.delay = 500, .completed = roll});
}
