/*
 * Shows the work and rest times of an interval timer side by side, each a small title over a large
 * value. The constructor builds both columns and starts their pulses, so REST lights up as WORK
 * fades. The values are empty until `overview_label_set_intervals()` fills them in, which does not
 * touch the animation.
 */
#include "applications/main/kelmo/widgets/overview_label.h"

#include "applications/main/kelmo/widgets/helpers.h"
#include "lib/vesk/vesk.h"

#include <cinttypes>

namespace prop = gfx::prop;
using gfx::FlexAlign;

namespace {

constexpr gfx::Class overview_label_lvgl_class = full_size_class("widget-overview-label");

constexpr gfx::Rgb kUnlitColor = gfx::rgb(0x3F444D);

// 45 gives "45m", 120 gives "2h" and 90 gives "1:30"; zero comes out as "0m".
std::string format_minutes(uint32_t minutes) {
    if (minutes < 60) return vesk::format("%" PRIu32 "m", minutes);
    if (minutes % 60 == 0) return vesk::format("%" PRIu32 "h", minutes / 60);
    return vesk::format("%" PRIu32 ":%02" PRIu32, minutes / 60, minutes % 60);
}

} // namespace

OverviewLabel::OverviewLabel(gfx::Object* parent) : Widget{parent, overview_label_lvgl_class} {
    set_flex_flow(gfx::FlexFlow::Row);
    set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Center);
    work_time_label = add_column("WORK", gfx::rgb(0xFF0000), 0);
    // The delay equals the 250 ms rise and 750 ms hold of WORK, so the two columns cross-fade.
    rest_time_label = add_column("REST", gfx::rgb(0x13F562), 1000);
}

// Returns only the value label, since the title never changes.
gfx::Label* OverviewLabel::add_column(const char* title, gfx::Rgb color, uint32_t delay_ms) {
    auto* column = gfx::create<gfx::Object>(this);
    column->set_flex_flow(gfx::FlexFlow::Column)
        .set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Center)
        .set(prop::flex_grow, 1)
        .set(prop::pad_top, 1);
    gfx::Label* top_label = create_text(column, title);
    top_label->set(prop::text_font, font_kelmo_tiny.get()).set(prop::height, 5);
    gfx::Label* bottom_label = create_text(column, "");
    bottom_label->set(prop::text_font, display().theme().font_large);

    const auto apply = [=](int32_t value) {
        // The animation's end value of 255 is the largest that fits here; a higher one would wrap
        // around.
        const auto ratio = static_cast<uint8_t>(value);
        // Title and value fade together, the title to its own colour and the value to white.
        top_label->set(prop::text_color, gfx::mix(color, kUnlitColor, ratio));
        bottom_label->set(prop::text_color, gfx::mix(gfx::white, kUnlitColor, ratio));
    };
    // Runs on the column, the parent of both labels that `apply` points to.
    column->animate("pulse", {.to = 255,
                              .duration = 250,
                              .delay = delay_ms,
                              .reverse_duration = 250,
                              .reverse_delay = 750,
                              .apply = apply});
    return bottom_label;
}

OverviewLabel* overview_label_alloc(Widget* parent) {
    // A null parent is stopped here, before the widget is created.
    vesk_check(parent);
    return gfx::create<OverviewLabel>(parent);
}

void overview_label_set_intervals(OverviewLabel* label, uint32_t work_time_mn,
                                  uint32_t rest_time_mn) {
    label->work_time_label->set_text(format_minutes(work_time_mn));
    label->rest_time_label->set_text(format_minutes(rest_time_mn));
}
