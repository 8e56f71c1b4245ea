/// A bar that fills from the left; as large as its parent at first. Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

struct ProgressBar : Widget {
    explicit ProgressBar(gfx::Object* parent);

    gfx::Object* const bar;
};

ProgressBar* progress_bar_alloc(Widget* parent);
inline Widget* progress_bar_get_base(ProgressBar* progress_bar) {
    return progress_bar;
}

void progress_bar_set_value(ProgressBar* progress_bar, int32_t percent);
