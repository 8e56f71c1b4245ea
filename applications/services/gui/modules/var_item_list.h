/// A list of settings, each edited in its row: Ok or Start begins and ends the editing, Up and
/// Down step the value. Every step takes effect at once; nothing is ever restored. Needs the GUI
/// lock.
#pragma once

#include "applications/services/gui/modules/menu_base.h"

/// That end of the range reads as infinity.
enum VarItemFlag : uint32_t { VarItemFlagMinIsInf = 1, VarItemFlagMaxIsInf = 2 };

/// Runs on the GUI thread, under its lock: after every step, and when Back ends the editing.
using VarItemChangeCallback = std::function<void(int32_t value)>;

/// A row. It is a widget, so it can be hidden, and the focus then passes over it.
struct VarItem : Widget {
protected:
    using Widget::Widget;
};

struct VarItemList : MenuBase {
    explicit VarItemList(gfx::Object* parent);

    VarItem* edited = nullptr;
};

VarItemList* var_item_list_alloc(Widget* parent);
inline void var_item_list_free(VarItemList* list) {
    widget_free(list);
}
inline Widget* var_item_list_get_base(VarItemList* list) {
    return list;
}

// A row starts at its lowest value, and its range is a whole number of steps. A suffix may be null.

VarItem* var_item_list_add_spinbox(VarItemList* list, const char* label, const char* suffix,
                                   int32_t min, int32_t max, uint32_t step,
                                   VarItemChangeCallback callback = {});
/// The values are minutes.
VarItem* var_item_list_add_timebox(VarItemList* list, const char* label, int32_t min, int32_t max,
                                   uint32_t step, VarItemChangeCallback callback = {});
/// The value is the index of the choice.
VarItem* var_item_list_add_selector(VarItemList* list, const char* label, const char* suffix,
                                    std::vector<std::string> choices,
                                    VarItemChangeCallback callback = {});
VarItem* var_item_list_add_switch(VarItemList* list, const char* label,
                                  VarItemChangeCallback callback = {});

/// Clamps, and snaps down to a step. The callback is not called.
void var_item_set_value(VarItem* item, int32_t value);
int32_t var_item_get_value(const VarItem* item);
void var_item_set_flags(VarItem* item, uint32_t flags);
void var_item_focus(VarItem* item);

void var_item_list_enter_edit_mode(VarItemList* list, VarItem* item);
/// Says whether a row was being edited; with `notify` its callback is called.
bool var_item_list_exit_edit_mode(VarItemList* list, bool notify);
