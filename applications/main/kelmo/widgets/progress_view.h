/// One small bar for each work and rest interval, filled as far as the timer has come. Needs the
/// GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

struct ProgressView : Widget {
    explicit ProgressView(gfx::Object* parent);
};

ProgressView* progress_view_alloc(Widget* parent);

/// Once for each view. `interval_idx`, which may lie beyond the last bar, is the interval that has
/// just ended: its bar fills up or, with `wait_next`, the one after it blinks.
void progress_view_set_progress(ProgressView* view, uint32_t interval_idx, uint32_t cycles_count,
                                bool wait_next);
