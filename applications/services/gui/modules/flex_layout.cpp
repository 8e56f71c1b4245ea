/*
 * Builds two flex containers that share the helpers for direction and spacing. The module's enums
 * become gfx::FlexFlow and gfx::FlexAlign by a plain cast, so their values must stay equal to
 * those of the library types. The public functions check the range before anything is cast.
 */
#include "applications/services/gui/modules/flex_layout.h"

#include "applications/services/gui/modules/classes.h"
#include "lib/vesk/vesk.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;

namespace {

constexpr gfx::Class flex_layout_lvgl_class = full_size_class("widget-flex-layout");
constexpr gfx::Class flex_box_lvgl_class{.name = "widget-flex-box", .base = &widget_lvgl_class};

bool is_column(const Widget* container) {
    return gfx::is_column(container->get(prop::flex_flow));
}

// The gap lies along the flow: between rows in a column, between columns in a row. Only the
// property for the present direction is written, so a gap set earlier does not follow a change of
// flow.
void set_spacing(Widget* container, int32_t pixels) {
    vesk_check(container);
    container->set(is_column(container) ? prop::pad_row : prop::pad_column, pixels);
}

} // namespace

FlexLayout::FlexLayout(gfx::Object* parent, FlexLayoutType type)
    : Widget{parent, flex_layout_lvgl_class} {
    set_flex_flow(static_cast<gfx::FlexFlow>(type));
}

void FlexLayout::on_event(gfx::Event& event) {
    // Only a nested FlexLayout is stretched; other widgets keep their size. In a column it gets
    // the full width, in a row the full height, and its size along the flow is not touched here.
    if (event.code == gfx::EventCode::ChildCreated &&
        event.child->is_exactly(flex_layout_lvgl_class)) {
        event.child->set(is_column(this) ? prop::width : prop::height, full);
    }
    // The base class still receives each event, including those handled above.
    Widget::on_event(event);
}

FlexLayout* flex_layout_alloc(Widget* parent, FlexLayoutType type) {
    vesk_check(parent && type <= FlexLayoutTypeColumn);
    return gfx::create<FlexLayout>(parent, type);
}

void flex_layout_set_spacing(FlexLayout* layout, int32_t pixels) {
    set_spacing(layout, pixels);
}

void flex_layout_set_align(FlexLayout* layout, FlexLayoutAlign main, FlexLayoutAlign cross,
                           FlexLayoutAlign track_cross) {
    // The enum's order matters: the three values that spread out space come after Center, so this
    // comparison keeps them out of `cross`.
    vesk_check(layout && main <= FlexLayoutAlignSpaceBetween && cross <= FlexLayoutAlignCenter &&
               track_cross <= FlexLayoutAlignSpaceBetween);
    layout->set_flex_align(static_cast<FlexAlign>(main), static_cast<FlexAlign>(cross),
                           static_cast<FlexAlign>(track_cross));
}

void flex_layout_set_child_widget_grow(FlexLayout* layout, Widget* child, uint8_t grow) {
    vesk_check(layout && child);
    if (child->parent() == layout) child->set(prop::flex_grow, grow);
}

FlexBox::FlexBox(gfx::Object* parent) : Widget{parent, flex_box_lvgl_class} {
    set_flex_flow(gfx::FlexFlow::Row);
}

FlexBox* flex_box_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<FlexBox>(parent);
}

void flex_box_set_flow(FlexBox* box, FlexBoxFlow flow) {
    vesk_check(box && flow <= FlexBoxFlowColumn);
    box->set_flex_flow(static_cast<gfx::FlexFlow>(flow));
}

void flex_box_set_align(FlexBox* box, FlexBoxAlign main, FlexBoxAlign cross) {
    vesk_check(box && main <= FlexBoxAlignCenter && cross <= FlexBoxAlignCenter);
    // Sets the two placements one by one and leaves the alignment of tracks as it is.
    box->set(prop::flex_main_place, static_cast<FlexAlign>(main))
        .set(prop::flex_cross_place, static_cast<FlexAlign>(cross));
}

void flex_box_set_spacing(FlexBox* box, int32_t pixels) {
    set_spacing(box, pixels);
}
