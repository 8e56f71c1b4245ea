/*
 * Styles an object by looking up its class name in a table that the derived theme fills. The table
 * holds pointers to styles, so these must outlive the objects that use them.
 */
#include "applications/services/gui/table_theme.h"

#include "applications/services/gui/widget.h"

namespace prop = gfx::prop;

void TableTheme::apply(gfx::Object& object, const gfx::Class& kind) const {
    if (object.parent() == nullptr) {
        // The other roots stay transparent, or they would hide the screen.
        if (&object == object.display().root(gfx::Root::Screen)) object.add_style(screen_);
        return;
    }
    // Only for the object's own class, so an apply for a base class does not add the style again.
    if (object.is_exactly(kind) && object.is_a(widget_lvgl_class)) {
        object.add_style(scrollbar_, gfx::Part::Scrollbar);
    }
    // No row for a name means no styles, and rows sharing a name all apply.
    for (const Row& row : rows_) {
        if (row.class_name != kind.name) continue;
        if (row.snaps) object.set_flag(gfx::Flag::SnapCenter);
        for (const Use& use : row.styles) object.add_style(*use.style, use.selector);
    }
}

gfx::Style TableTheme::text(gfx::Rgb color) {
    return gfx::Style{}.set(prop::text_color, color).set(prop::text_opacity, gfx::opaque);
}

gfx::Style TableTheme::background(gfx::Rgb color, gfx::Opacity opacity) {
    return gfx::Style{}.set(prop::bg_color, color).set(prop::bg_opacity, opacity);
}

gfx::Style TableTheme::flex(gfx::FlexFlow flow) {
    return gfx::Style{}.set(prop::layout, gfx::Layout::Flex).set(prop::flex_flow, flow);
}
