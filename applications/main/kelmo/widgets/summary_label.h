/// "Well done!", which can take turns with the number of cycles. Needs the GUI lock.
#pragma once

#include "applications/main/kelmo/widgets/helpers.h"

struct SummaryLabel : Widget {
    explicit SummaryLabel(gfx::Object* parent);

    gfx::Object* const cycles_layout = create_row(this, 2);
    gfx::Label* cycles_label;
    gfx::Label* const message_label = create_white_text(this, "Well done!");
    gfx::Object* show_target = message_label; ///< what the next switch brings in
    gfx::Object* hide_target = cycles_layout;
};

SummaryLabel* summary_label_alloc(Widget* parent);

/// Shows the cycles in place of the message.
void summary_label_set_cycles_count(SummaryLabel* label, uint32_t cycles_count);
/// Rolls from the cycles to the message, or back.
void summary_label_switch_display(SummaryLabel* label);
