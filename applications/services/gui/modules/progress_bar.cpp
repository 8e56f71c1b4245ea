#include "applications/services/gui/modules/progress_bar.h"

#include "applications/services/gui/modules/classes.h"
#include "lib/vesk/vesk.h"

namespace {

constexpr gfx::Class progress_bar_lvgl_class = full_size_class("widget-progress-bar");
constexpr gfx::Class progress_bar_fill_lvgl_class{.name = "widget-progress-bar-fill",
                                                  .base = &gfx::object_class,
                                                  .width = gfx::percent(0),
                                                  .height = full};

} // namespace

ProgressBar::ProgressBar(gfx::Object* parent)
    : Widget{parent, progress_bar_lvgl_class}, bar{gfx::create<gfx::Object>(
                                                   this, progress_bar_fill_lvgl_class)} {}

ProgressBar* progress_bar_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<ProgressBar>(parent);
}

void progress_bar_set_value(ProgressBar* progress_bar, int32_t percent) {
    vesk_check(progress_bar);
    progress_bar->bar->set_size(gfx::percent(percent), full);
}
