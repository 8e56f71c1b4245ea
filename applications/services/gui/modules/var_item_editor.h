/// The right-hand part of a row of a `VarItemList`: a value between two arrows.
#pragma once

#include "applications/services/gui/widget.h"

enum VarItemType : uint8_t {
    VarItemTypeSpinbox,
    VarItemTypeTimebox,
    VarItemTypeSelector,
    VarItemTypeSwitch,
};

/// The values that a row can take, and how they read.
struct VarItemRange {
    VarItemType type = VarItemTypeSpinbox;
    int32_t min = 0;
    int32_t max = 0;
    uint32_t step = 1;
    uint32_t flags = 0;
    std::string suffix{};
    std::vector<std::string> choices{};
};

struct VarItemEditor : gfx::Object {
    /// An unsound range is fatal.
    VarItemEditor(gfx::Object* parent, VarItemRange values);

    /// Clamps, and snaps down to a step. Says whether the value has changed.
    bool set_value(int64_t wanted);
    void var_item_editor_set_edited(bool edited);
    /// Shows `value` and `range` as they are now.
    void var_item_editor_update();

    gfx::Label* const arrow_left;
    gfx::Label* const text;
    gfx::Label* const arrow_right;
    VarItemRange range;
    int32_t value = range.min;
};
