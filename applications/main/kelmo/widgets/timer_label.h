/// The remaining time, which changes colour in its last seconds, over a shade that darkens the
/// picture behind it. Needs the GUI lock.
#pragma once

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/widget.h"

struct TimerLabelPreset {
    gfx::Rgb base;
    gfx::Rgb blink;
};

struct TimerLabel : Widget {
    explicit TimerLabel(gfx::Object* parent);

    LoadedFont font_regular{SHARED_FONT("kelmo_regular_7")};
    LoadedFont font_condensed{SHARED_FONT("kelmo_condensed_7")};
    LoadedFont font_small_num{SHARED_FONT("kelmo_superscript_7")};
    gfx::Object* const bg_gradient = gfx::create<gfx::Object>(this);
    gfx::Object* const main_layout = gfx::create<gfx::Object>(this);
    gfx::Object* const top_layout = gfx::create<gfx::Object>(main_layout);
    gfx::Label* const main_label = gfx::create<gfx::Label>(top_layout);
    gfx::Label* const seconds_label = gfx::create<gfx::Label>(top_layout);
    gfx::Label* const bottom_label = gfx::create<gfx::Label>(main_layout);
    gfx::Rgb countdown_base_color = gfx::white;
    gfx::Rgb countdown_blink_color = gfx::white;
    bool is_hidden = false;
};

TimerLabel* timer_label_alloc(Widget* parent);

void timer_label_set_time(TimerLabel* label, uint32_t time_s);
/// Takes effect with the next second.
void timer_label_set_preset(TimerLabel* label, const TimerLabelPreset& preset);
void timer_label_enable_background(TimerLabel* label, bool enable);

/// Both do nothing to a label that is in that state already.
void timer_label_show(TimerLabel* label, bool enable_animation);
void timer_label_hide(TimerLabel* label, bool enable_animation);
