/*
 * Shows a time as text over a dark shade and marks its last seconds by colour.
 * timer_label_set_time() picks digits, font and colour anew and counts on one call a second, as
 * the countdown is made of animations one second long. Showing and hiding are separate from this:
 * the shade slides sideways while the text fades.
 */
#include "applications/main/kelmo/widgets/timer_label.h"

#include "applications/main/kelmo/widgets/helpers.h"
#include "lib/vesk/vesk.h"

#include <cinttypes>

namespace prop = gfx::prop;

namespace {

// Also the distance by which a hidden shade is pushed out of the label.
constexpr gfx::Coord kWidth = 40;
constexpr gfx::Class timer_label_lvgl_class{
    .name = "widget-timer-label", .base = &widget_lvgl_class, .width = kWidth, .height = full};

constexpr uint32_t kCountdownFromS = 4;

void set_color(TimerLabel* label, gfx::Rgb color) {
    for (gfx::Label* text : {label->main_label, label->seconds_label, label->bottom_label}) {
        text->set(prop::text_color, color);
    }
}

// Ratio 0 gives the first colour and 255 the second; with a reverse_duration the text then returns
// to the first.
void animate_color(TimerLabel* label, gfx::Rgb from, gfx::Rgb to, uint32_t duration,
                   std::optional<uint32_t> reverse_duration = {}) {
    const auto apply = [=](int32_t ratio) {
        set_color(label, gfx::mix(to, from, static_cast<uint8_t>(ratio)));
    };
    label->animate(
        "color",
        {.to = 255, .duration = duration, .reverse_duration = reverse_duration, .apply = apply});
}

void set_hidden(TimerLabel* label, bool is_hidden, bool enable_animation) {
    // Stores the new state and compares the old one. A repeated call ends here, whatever
    // enable_animation says, and leaves a running slide alone.
    if (std::exchange(label->is_hidden, is_hidden) == is_hidden) return;
    gfx::Object* shade = label->bg_gradient;
    gfx::Object* text = label->main_layout;
    const gfx::Coord x = is_hidden ? kWidth : 0;
    const gfx::Opacity opacity = is_hidden ? gfx::transparent : gfx::opaque;

    if (!enable_animation) {
        // A slide or fade still running would overwrite the values set here.
        shade->stop_animations();
        shade->set(prop::x, x);
        text->stop_animations();
        text->set(prop::opacity, opacity);
        return;
    }
    // Slide and fade start from the present values, so a show in the middle of a hide turns round
    // without a jump.
    shade->animate("slide", {.from = shade->get(prop::x),
                             .to = x,
                             .duration = 667,
                             .path = {102, 512, 358, 1024},
                             .apply = animating(shade, prop::x)});
    text->animate("fade", {.from = text->get(prop::opacity),
                           .to = opacity,
                           .duration = 333,
                           .delay = is_hidden ? 0U : 250U,
                           .apply = animating(text, prop::opacity)});
}

} // namespace

TimerLabel::TimerLabel(gfx::Object* parent) : Widget{parent, timer_label_lvgl_class} {
    set_gradient(bg_gradient, {gfx::white, gfx::black}, gfx::GradientDirection::Horizontal);
    // On LVGL's scale of 0 to 255, an end stop of 63 puts full black at 40 * 63 / 255, or nearly
    // 10 pixels, which is where main_layout begins.
    bg_gradient->set_size(full, full)
        .set(prop::bg_end_stop, 63)
        .set(prop::blend_mode, gfx::BlendMode::Multiply)
        .set_visible(false);

    main_layout->set_flex_flow(gfx::FlexFlow::Column).set(prop::x, 10);
    top_layout->set_flex_flow(gfx::FlexFlow::Row).set(prop::pad_column, 1).set_margin(0, 0, -1, -2);
    seconds_label->set(prop::text_font, font_small_num.get());
    bottom_label->set_text("LEFT");
    set_color(this, gfx::white);
}

TimerLabel* timer_label_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<TimerLabel>(parent);
}

void timer_label_set_time(TimerLabel* label, uint32_t time_s) {
    const uint32_t hours = time_s / 3600;
    const uint32_t minutes = time_s / 60 % 60;
    const uint32_t seconds = time_s % 60;

    // 3725 s gives "1:02" with "05" in the small label, 125 s gives "02:05" alone, and 36000 s
    // gives "10:00" in the condensed font.
    const LoadedFont& font = hours < 10 ? label->font_regular : label->font_condensed;
    label->main_label->set(prop::text_font, font.get());
    label->main_label->set_text(hours ? vesk::format("%" PRIu32 ":%02" PRIu32, hours, minutes)
                                      : vesk::format("%02" PRIu32 ":%02" PRIu32, minutes, seconds));
    label->seconds_label->set_text(vesk::format("%02" PRIu32, seconds));
    label->seconds_label->set_visible(hours > 0);

    if (time_s > kCountdownFromS) {
        // A colour animation left from an earlier countdown would paint over the white.
        label->stop_animation("color");
        set_color(label, gfx::white);
    } else if (time_s == kCountdownFromS) {
        animate_color(label, gfx::white, label->countdown_base_color, 1000);
    } else {
        // 333 ms there and 667 back fill the second until the next call and end on the base
        // colour, from which the next pulse starts.
        animate_color(label, label->countdown_base_color, label->countdown_blink_color, 333, 667);
    }
}

// A running colour animation has its own copies, so new colours show when timer_label_set_time()
// next starts one.
void timer_label_set_preset(TimerLabel* label, const TimerLabelPreset& preset) {
    label->countdown_base_color = preset.base;
    label->countdown_blink_color = preset.blink;
}

void timer_label_enable_background(TimerLabel* label, bool enable) {
    label->bg_gradient->set_visible(enable);
}

void timer_label_show(TimerLabel* label, bool enable_animation) {
    set_hidden(label, false, enable_animation);
}

void timer_label_hide(TimerLabel* label, bool enable_animation) {
    set_hidden(label, true, enable_animation);
}
