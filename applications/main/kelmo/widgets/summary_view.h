/// A bar of one segment for each cycle, up to ten, which light up ever faster. Needs the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

/// Runs on the GUI thread, under its lock, when the last of two or more segments is lit.
using SummaryViewCallback = std::function<void()>;

struct SummaryView : Widget {
    explicit SummaryView(gfx::Object* parent);

    SummaryViewCallback completed_callback;
};

SummaryView* summary_view_alloc(Widget* parent);

/// Once for each view, and not 0. Starts the sequence.
void summary_view_set_cycles_count(SummaryView* view, uint32_t cycles_count);
void summary_view_set_completed_callback(SummaryView* view, SummaryViewCallback callback);
