/// "2/3", in which the first number rolls up from the one before it. Needs the GUI lock.
#pragma once

#include "applications/main/kelmo/widgets/helpers.h"

struct ProgressCounter : Widget {
    explicit ProgressCounter(gfx::Object* parent);

    gfx::Object* const roller = gfx::create<gfx::Object>(this);
    gfx::Label* const done_label = create_white_text(roller);
    gfx::Label* const prev_label = create_white_text(roller);
    gfx::Label* const total_label = create_white_text(this);
};

ProgressCounter* progress_counter_alloc(Widget* parent);

/// `done` is at least 1.
void progress_counter_set_values(ProgressCounter* counter, uint32_t done, uint32_t total);
