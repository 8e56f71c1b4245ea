/*
 * Holds the message and the count of cycles side by side in one widget and picks between them by
 * opacity. A switch fades one in as the other fades out, then swaps the two targets, so the next
 * call goes the other way.
 */
#include "applications/main/kelmo/widgets/summary_label.h"

#include "lib/vesk/vesk.h"

#include <cinttypes>

namespace prop = gfx::prop;

namespace {

constexpr gfx::Class summary_label_lvgl_class = content_class("widget-summary-label");

} // namespace

SummaryLabel::SummaryLabel(gfx::Object* parent) : Widget{parent, summary_label_lvgl_class} {
    create_image(cycles_layout, "/ext/apps_assets/kelmo/images/tick_red_6x5.image");
    cycles_label = create_white_text(cycles_layout);
    cycles_layout->align(gfx::Align::Center).set(prop::opacity, gfx::transparent);
}

SummaryLabel* summary_label_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<SummaryLabel>(parent);
}

// The result matches the targets' first values, by which the first switch brings the message in.
// The targets are not touched here, so call this before switching.
void summary_label_set_cycles_count(SummaryLabel* label, uint32_t cycles_count) {
    label->cycles_label->set_text(vesk::format("%" PRIu32 "/%" PRIu32, cycles_count, cycles_count));
    label->cycles_layout->set(prop::opacity, gfx::opaque);
    label->message_label->set(prop::opacity, gfx::transparent);
}

void summary_label_switch_display(SummaryLabel* label) {
    // The incoming one starts at -255 / 32, which is -7 with the fraction dropped, and comes down
    // to 0, while the outgoing one rises from 0 to -7.
    const auto apply = [label](int32_t value) {
        label->show_target->set(prop::opacity, static_cast<gfx::Opacity>(value))
            .set(prop::translate_y, (value - 255) / 32);
        label->hide_target->set(prop::opacity, static_cast<gfx::Opacity>(255 - value))
            .set(prop::translate_y, -value / 32);
    };
    const auto swap_targets = [label] { std::swap(label->show_target, label->hide_target); };
    label->animate("switch", {.to = 255,
                              .duration = 250,
                              .path = gfx::ease_in_out,
                              .apply = apply,
                              .completed = swap_targets});
}
