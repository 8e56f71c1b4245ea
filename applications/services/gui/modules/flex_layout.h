/// The two containers that lay their children out in a row or a column: a `FlexLayout` fills its
/// parent, a `FlexBox` is as large as its content. Both need the GUI lock.
#pragma once

#include "applications/services/gui/widget.h"

enum FlexLayoutType : uint8_t { FlexLayoutTypeRow, FlexLayoutTypeColumn };

enum FlexLayoutAlign : uint8_t {
    FlexLayoutAlignStart,
    FlexLayoutAlignEnd,
    FlexLayoutAlignCenter,
    FlexLayoutAlignSpaceEvenly,
    FlexLayoutAlignSpaceAround,
    FlexLayoutAlignSpaceBetween,
};

/// A `FlexLayout` created inside another is stretched across it.
struct FlexLayout : Widget {
    FlexLayout(gfx::Object* parent, FlexLayoutType type);

protected:
    void on_event(gfx::Event& event) override;
};

FlexLayout* flex_layout_alloc(Widget* parent, FlexLayoutType type);
inline void flex_layout_free(FlexLayout* layout) {
    widget_free(layout);
}
inline Widget* flex_layout_get_base(FlexLayout* layout) {
    return layout;
}

void flex_layout_set_spacing(FlexLayout* layout, int32_t pixels);
/// `cross` is Start, End or Center.
void flex_layout_set_align(FlexLayout* layout, FlexLayoutAlign main, FlexLayoutAlign cross,
                           FlexLayoutAlign track_cross);
/// The child's share of the free space. Does nothing to the child of another parent.
void flex_layout_set_child_widget_grow(FlexLayout* layout, Widget* child, uint8_t grow);

enum FlexBoxFlow : uint8_t { FlexBoxFlowRow, FlexBoxFlowColumn };
enum FlexBoxAlign : uint8_t { FlexBoxAlignStart, FlexBoxAlignEnd, FlexBoxAlignCenter };

/// A row at first.
struct FlexBox : Widget {
    explicit FlexBox(gfx::Object* parent);
};

FlexBox* flex_box_alloc(Widget* parent);
inline void flex_box_free(FlexBox* box) {
    widget_free(box);
}
inline Widget* flex_box_get_base(FlexBox* box) {
    return box;
}

void flex_box_set_flow(FlexBox* box, FlexBoxFlow flow);
void flex_box_set_align(FlexBox* box, FlexBoxAlign main, FlexBoxAlign cross);
/// Along the present flow, so set the flow first.
void flex_box_set_spacing(FlexBox* box, int32_t pixels);
