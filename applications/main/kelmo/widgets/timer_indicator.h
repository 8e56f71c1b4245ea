/// The picture of the running timer: a background, a layer that moves with the progress, a mask
/// and a foreground, of which each is there only if the preset names it. Needs the GUI lock.
#pragma once

#include "applications/services/gui/modules/anim_player.h"

enum TimerIndicatorProgressDirection : uint8_t {
    TimerIndicatorProgressDirectionHorizontal,
    TimerIndicatorProgressDirectionVertical,
};

struct TimerIndicatorBgConfig {
    const char* anim_path = nullptr;
};

struct TimerIndicatorProgressConfig {
    const char* anim_path = nullptr;
    const char* mask_path = nullptr;
    TimerIndicatorProgressDirection direction = TimerIndicatorProgressDirectionHorizontal;
    int8_t start_offset_px = 0;
    int8_t end_offset_px = 0;
};

struct TimerIndicatorFgConfig {
    const char* image_path = nullptr;
};

/// The paths are borrowed until the preset has been applied.
struct TimerIndicatorPreset {
    TimerIndicatorBgConfig background_config{};
    TimerIndicatorProgressConfig progress_config{};
    TimerIndicatorFgConfig foreground_config{};
};

struct TimerIndicatorTransition {
    const char* anim_path;
    uint32_t duration_ms; ///< for whatever moves along with it
};

struct TimerIndicator : Widget {
    explicit TimerIndicator(gfx::Object* parent);

    TimerIndicatorPreset current_preset;
    AnimPlayer* progress_anim = nullptr;
    float progress = 0;
};

TimerIndicator* timer_indicator_alloc(Widget* parent);

/// With a `transition`, its animation plays once before the preset shows.
void timer_indicator_set_preset(TimerIndicator* indicator, const TimerIndicatorPreset& preset,
                                const TimerIndicatorTransition* transition = nullptr);
/// From 0 to 1. It outlasts a change of preset.
void timer_indicator_set_progress(TimerIndicator* indicator, float progress);
