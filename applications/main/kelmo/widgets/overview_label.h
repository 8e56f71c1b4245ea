/// The lengths of work and rest side by side; each lights up once, in turn. Needs the GUI lock.
#pragma once

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/widget.h"

struct OverviewLabel : Widget {
    explicit OverviewLabel(gfx::Object* parent);

    LoadedFont font_kelmo_tiny{SHARED_FONT("kelmo_tiny")};
    gfx::Label* work_time_label;
    gfx::Label* rest_time_label;

private:
    /// Returns its label for the time.
    gfx::Label* add_column(const char* title, gfx::Rgb color, uint32_t delay_ms);
};

OverviewLabel* overview_label_alloc(Widget* parent);

void overview_label_set_intervals(OverviewLabel* label, uint32_t work_time_mn,
                                  uint32_t rest_time_mn);
