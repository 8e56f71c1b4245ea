/*
 * Builds the picture of a preset as a stack of child widgets and shifts one of them with the
 * progress. Setting a preset stores it; then, after an optional transition, apply_preset() clears
 * the old children and makes new ones. The progress is kept on the indicator and not in the
 * layers, so a new stack starts at the value set last.
 */
#include "applications/main/kelmo/widgets/timer_indicator.h"

#include "applications/main/kelmo/widgets/helpers.h"
#include "applications/services/gui/modules/image.h"
#include "lib/vesk/check.h"

namespace {

constexpr gfx::Class timer_indicator_lvgl_class = content_class("widget-timer-indicator");

void free_parts(TimerIndicator* indicator) {
    // The layer goes with the children, and timer_indicator_set_progress() tells by this pointer
    // whether there is one to move.
    indicator->progress_anim = nullptr;
    indicator->destroy_children();
}

// Later children lie over earlier ones, so the order of creation matters: the mask multiplies what
// the background and the progress layer have drawn, but not the foreground.
void apply_preset(TimerIndicator* indicator) {
    free_parts(indicator);
    const TimerIndicatorPreset& preset = indicator->current_preset;
    if (const char* path = preset.background_config.anim_path) {
        anim_player_set_source(anim_player_alloc(indicator), path);
    }
    if (const char* path = preset.progress_config.anim_path) {
        indicator->progress_anim = anim_player_alloc(indicator);
        anim_player_set_source_ex(indicator->progress_anim, path,
                                  AnimPlayerOptionIntermediateInternalBuffer);
    }
    if (const char* path = preset.progress_config.mask_path) {
        Image* mask = image_alloc(indicator);
        image_set_source(mask, path);
        widget_set_blend_mode(mask, WidgetBlendModeMultiply);
    }
    if (const char* path = preset.foreground_config.image_path) {
        image_set_source(image_alloc(indicator), path);
    }
    timer_indicator_set_progress(indicator, indicator->progress);
}

} // namespace

TimerIndicator::TimerIndicator(gfx::Object* parent) : Widget{parent, timer_indicator_lvgl_class} {}

TimerIndicator* timer_indicator_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<TimerIndicator>(parent);
}

void timer_indicator_set_preset(TimerIndicator* indicator, const TimerIndicatorPreset& preset,
                                const TimerIndicatorTransition* transition) {
    // This copies the pointers and not the strings, which after a transition are read only when it
    // has played.
    indicator->current_preset = preset;
    if (transition) {
        free_parts(indicator);
        AnimPlayer* player = anim_player_alloc(indicator);
        anim_player_set_source(player, transition->anim_path);
        // When this returns false, the preset is applied at once below and not at the end of the
        // transition.
        if (anim_player_play_once(player, [indicator] { apply_preset(indicator); })) return;
    }
    apply_preset(indicator);
}

void timer_indicator_set_progress(TimerIndicator* indicator, float progress) {
    indicator->progress = progress;
    if (!indicator->progress_anim) return;
    const TimerIndicatorProgressConfig& config = indicator->current_preset.progress_config;
    // From -72 to 0, a progress of 0.25 gives -72 + 72 * 0.25 = -54. Nothing is clamped, so a
    // progress outside 0 to 1 moves the layer past its ends.
    const float offset =
        static_cast<float>(config.start_offset_px) +
        static_cast<float>(config.end_offset_px - config.start_offset_px) * progress;
    if (config.direction == TimerIndicatorProgressDirectionHorizontal) {
        anim_player_set_offset(indicator->progress_anim, offset, 0);
    } else {
        anim_player_set_offset(indicator->progress_anim, 0, offset);
    }
}
