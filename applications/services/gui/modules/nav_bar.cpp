/*
 * Shows a title or, as soon as there are locations, a trail of them with the last one highlighted.
 * Pushing, popping and resetting change the vector of locations and then rebuild the whole trail
 * from it, which also decides which of the two labels is visible and how tightly the trail is set.
 */
#include "applications/services/gui/modules/nav_bar.h"

#include "applications/services/gui/modules/classes.h"
#include "lib/vesk/vesk.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;

namespace {

constexpr gfx::Class nav_bar_lvgl_class = row_class("widget-nav-bar");

constexpr const char* kHairSpace = "\u200A";

/// The trail ends in a blank, which may lie outside the bar.
constexpr gfx::Coord kTrailingBlank = 4;

/// Gives up the letter spacing rather than the end of the last location.
void tighten_long_trail(NavBar* bar) {
    gfx::Label* trail = bar->breadcrumbs_label;
    // The spacing goes back to 1 before measuring, since an earlier, longer trail may have left it
    // at 0. The layout must then be updated, or the old width would be compared.
    trail->set(prop::text_letter_space, 1);
    bar->update_layout();
    // If the bar ends at x 159, a trail that ends at 163 keeps its spacing, as only the blank lies
    // outside. One that ends at 164 loses it.
    if (trail->area().x2 - kTrailingBlank > bar->area().x2) trail->set(prop::text_letter_space, 0);
}

void nav_bar_update_breadcrumbs(NavBar* bar) {
    std::string trail;
    for (const std::string& location : bar->locations) {
        trail += std::string{">"} + kHairSpace;
        // The last location is recognised by its address, not its text, so a trail with the same
        // name twice highlights just the final one.
        trail += &location == &bar->locations.back()
                     ? vesk::format("#FFFFFF %s #", location.c_str())
                     : location + kHairSpace;
    }
    bar->breadcrumbs_label->set_text(trail);
    bar->breadcrumbs_label->set_visible(!trail.empty());
    // The title keeps its text while it is hidden and comes back when the last location is popped.
    bar->header_label->set_visible(trail.empty());
    tighten_long_trail(bar);
}

} // namespace

NavBar::NavBar(gfx::Object* parent) : Widget{parent, nav_bar_lvgl_class} {
    set_flex_flow(gfx::FlexFlow::Row)
        .set_flex_align(FlexAlign::Start, FlexAlign::Center, FlexAlign::Center)
        .set(prop::pad_column, 3);
    for (gfx::Label* label : {header_label, breadcrumbs_label}) {
        label->set(prop::text_font, display().theme().font_small)
            .set(prop::text_color, gfx::rgb(0x777777))
            .set(prop::text_letter_space, 1)
            .set(prop::pad_top, 1);
    }
    header_image->set_visible(false);
    header_label->set(prop::text_align, gfx::TextAlign::Center);
    // Without recolouring, the colour markup of the last location would appear as plain text.
    breadcrumbs_label->set_recolor(true);
    breadcrumbs_label->set_visible(false);
}

NavBar* nav_bar_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<NavBar>(parent);
}

void nav_bar_set_header_image(NavBar* bar, const char* path) {
    vesk_check(bar);
    bar->header_image->set_source(path);
    bar->header_image->set_visible(path != nullptr);
}

void nav_bar_set_header_text(NavBar* bar, const char* text) {
    vesk_check(bar);
    bar->header_label->set_text(text ? text : "");
}

void nav_bar_push_location(NavBar* bar, const char* name) {
    vesk_check(bar && name);
    bar->locations.emplace_back(name);
    nav_bar_update_breadcrumbs(bar);
}

void nav_bar_pop_location(NavBar* bar) {
    // Checked first, because pop_back on an empty vector is undefined.
    vesk_check(bar && !bar->locations.empty());
    bar->locations.pop_back();
    nav_bar_update_breadcrumbs(bar);
}

void nav_bar_reset_location(NavBar* bar) {
    vesk_check(bar);
    bar->locations.clear();
    nav_bar_update_breadcrumbs(bar);
}
