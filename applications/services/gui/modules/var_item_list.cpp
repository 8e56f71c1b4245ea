/*
 * Builds the rows of a settings list and steers the keys to them. While the list's `edited` is
 * null, keys move the focus or open a row; once it is set, they go to that row, stepping its value
 * or ending the editing. Row ties the parts together: a cursor, a label, a VarItemEditor that
 * holds the value, and the callback. Focusing another row ends the editing first, so at most one
 * row is edited at a time.
 */
#include "applications/services/gui/modules/var_item_list.h"

#include "applications/services/gui/modules/classes.h"
#include "applications/services/gui/modules/list_keys.h"
#include "applications/services/gui/modules/var_item_editor.h"

namespace prop = gfx::prop;
using gfx::State;

namespace {

/// A row is one line high and scrolls sideways, so a second line would never be seen.
std::string on_one_line(std::string text) {
    std::ranges::replace(text, '\n', ' ');
    return text;
}

constexpr gfx::Coord kFaderWidth = 10;

struct RowLook {
    gfx::LongMode label_long_mode; ///< while the label does not scroll
    bool do_draw_fader;
    gfx::Coord label_min_width;
    gfx::Coord value_max_width;
};

constexpr RowLook front_look{gfx::LongMode::Clip, true, 28, 30};
constexpr RowLook back_look{gfx::LongMode::Dots, false, 56, 58};

constexpr gfx::Class var_item_cursor_lvgl_class = text_class("var-item-cursor");

// Every VarItem here is a Row, made by var_item_alloc, and row_of relies on that for its cast. The
// members are built in the order they are declared, which puts the cursor, the label's box and the
// value from left to right and gives the label a box to live in.
struct Row : VarItem {
    Row(gfx::Object* parent, const char* text, VarItemRange range);

    void style(const RowLook& display_look) {
        // Only the pointer is kept, so a look has to live as long as the rows that use it.
        look = &display_look;
        label_box->set(prop::min_width, look->label_min_width);
        editor->text->set(prop::max_width, look->value_max_width);
        show_focus(false);
    }

    void show_focus(bool focused) {
        cursor->set_state(State::Focused, focused);
        if (focused) {
            start_marquee(label);
        } else {
            label->set_long_mode(look->label_long_mode);
        }
    }

    /// The highlight moves from the row to its value, and back.
    void set_edited(bool edited) {
        // During editing the row drops its Focused state, though nothing here changes the group's
        // focus, and the editor takes Edited instead. The label stops scrolling while the value
        // starts.
        editor->var_item_editor_set_edited(edited);
        cursor->set_state(State::Edited, edited);
        set_state(State::Focused, !edited);
        show_focus(!edited);
    }

    void notify() const {
        if (callback) callback(editor->value);
    }

    void step(int direction) {
        // The sum is made in 64 bits, so a step beyond the int32_t limits is clamped, not wrapped.
        // At 10 with max 10 and step 5, the wanted 15 comes back as 10, set_value returns false
        // and the callback stays quiet.
        if (editor->set_value(editor->value + int64_t{direction} * editor->range.step)) notify();
    }

    /// Fades the label out before the value.
    void draw_fader(const gfx::Painter& painter) const {
        painter.draw_rect(
            gfx::Area::at(editor->area().x1 - kFaderWidth, area().y1, kFaderWidth, height()),
            {.color = gfx::black,
             .opacity = gfx::opaque,
             .gradient = gfx::GradientDirection::Horizontal,
             .gradient_color = gfx::black,
             .start_opacity = gfx::transparent});
    }

    void on_event(gfx::Event& event) override {
        // Drawn after the row's content, so that the strip lies over the label.
        if (event.code == gfx::EventCode::DrawPost && look->do_draw_fader) {
            draw_fader(*event.painter);
        }
        Widget::on_event(event);
    }

    gfx::Label* const cursor = create_text(this, kMenuCursor, var_item_cursor_lvgl_class);
    gfx::Object* const label_box = gfx::create<gfx::Object>(this);
    gfx::Label* const label;
    VarItemEditor* const editor;
    // Set before any style callback runs, since show_focus reads it on a change of focus.
    const RowLook* look = &back_look;
    VarItemChangeCallback callback;
};

Row* row_of(Widget* item) {
    vesk_check(item);
    return static_cast<Row*>(item);
}

void var_item_style_front(Widget* item) {
    row_of(item)->style(front_look);
}

void var_item_style_back(Widget* item) {
    row_of(item)->style(back_look);
}

constexpr WidgetClassData var_item_class_data{
    .style_callbacks = {var_item_style_front, var_item_style_back}};
constexpr gfx::Class var_item_lvgl_class =
    row_class("var-item", widget_lvgl_class, &var_item_class_data);

Row::Row(gfx::Object* parent, const char* text, VarItemRange range)
    : VarItem{parent, var_item_lvgl_class}, label{create_text(label_box, on_one_line(text))},
      editor{gfx::create<VarItemEditor>(this, std::move(range))} {
    set(prop::flex_cross_place, gfx::FlexAlign::Center);
    label_box->remove_styles(); // so that the label takes the row's colours
    label_box->set(prop::flex_grow, 1).set_flag(gfx::Flag::Scrollable, false);
    label->set(prop::width, full);
    lv_label_ext_set_max_lines(label, 1);
    on_focus_change(this, [this](bool focused) { show_focus(focused); });
}

bool handle_editing_key(VarItemList* list, ListKey key) {
    switch (key) {
    // A step returns true even when the value is at its end and nothing moved, so the key still
    // counts as used.
    case ListKey::Next: row_of(list->edited)->step(+1); return true;
    case ListKey::Previous: row_of(list->edited)->step(-1); return true;
    // Select ends quietly, as each step has already reported its value; Back reports the final
    // value once more.
    case ListKey::Select: return var_item_list_exit_edit_mode(list, false);
    case ListKey::Back: return var_item_list_exit_edit_mode(list, true);
    default: return false;
    }
}

bool var_item_list_input_callback(Widget* widget, const InputEvent* event) {
    auto* list = static_cast<VarItemList*>(widget);
    if (list->edited) return handle_editing_key(list, list_key(*event));
    return navigate_group<VarItem>(
        list->group, *event, [list](VarItem* item) { var_item_list_enter_edit_mode(list, item); });
}

constexpr WidgetClassData var_item_list_class_data{.input_callback = var_item_list_input_callback};
constexpr gfx::Class var_item_list_lvgl_class =
    full_size_class("widget-var-item-list", &var_item_list_class_data, menu_base_lvgl_class);

VarItem* var_item_alloc(VarItemList* list, const char* label, const char* suffix,
                        VarItemRange range, VarItemChangeCallback callback) {
    vesk_check(list && label);
    range.suffix = suffix ? suffix : "";
    auto* row = gfx::create<Row>(list, label, std::move(range));
    row->callback = std::move(callback);
    list->add_row(row);
    return row;
}

} // namespace

VarItemList::VarItemList(gfx::Object* parent) : MenuBase{parent, var_item_list_lvgl_class} {}

VarItemList* var_item_list_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<VarItemList>(parent);
}

VarItem* var_item_list_add_spinbox(VarItemList* list, const char* label, const char* suffix,
                                   int32_t min, int32_t max, uint32_t step,
                                   VarItemChangeCallback callback) {
    return var_item_alloc(list, label, suffix, {VarItemTypeSpinbox, min, max, step},
                          std::move(callback));
}

VarItem* var_item_list_add_timebox(VarItemList* list, const char* label, int32_t min, int32_t max,
                                   uint32_t step, VarItemChangeCallback callback) {
    return var_item_alloc(list, label, nullptr, {VarItemTypeTimebox, min, max, step},
                          std::move(callback));
}

VarItem* var_item_list_add_selector(VarItemList* list, const char* label, const char* suffix,
                                    std::vector<std::string> choices,
                                    VarItemChangeCallback callback) {
    vesk_check(!choices.empty());
    // Three choices give a range of 0 to 2, so a value is also an index into `choices`. The check
    // above keeps the last index from becoming -1.
    const auto last = static_cast<int32_t>(choices.size() - 1);
    return var_item_alloc(list, label, suffix,
                          {.type = VarItemTypeSelector, .max = last, .choices = std::move(choices)},
                          std::move(callback));
}

VarItem* var_item_list_add_switch(VarItemList* list, const char* label,
                                  VarItemChangeCallback callback) {
    return var_item_alloc(list, label, nullptr, {.type = VarItemTypeSwitch, .max = 1},
                          std::move(callback));
}

void var_item_set_value(VarItem* item, int32_t value) {
    row_of(item)->editor->set_value(value);
}

int32_t var_item_get_value(const VarItem* item) {
    vesk_check(item);
    return static_cast<const Row*>(item)->editor->value;
}

void var_item_set_flags(VarItem* item, uint32_t flags) {
    VarItemEditor* editor = row_of(item)->editor;
    // Written past set_value, so the text needs the update: the same value may now read as
    // infinity.
    editor->range.flags = flags;
    editor->var_item_editor_update();
}

void var_item_focus(VarItem* item) {
    auto* list = static_cast<VarItemList*>(row_of(item)->parent());
    // A row that is being edited already has the focus, and going on would end its editing.
    if (list->edited != item) {
        // The keys must not go on changing a row that has lost the focus.
        var_item_list_exit_edit_mode(list, false);
        list->group.focus(item);
    }
}

void var_item_list_enter_edit_mode(VarItemList* list, VarItem* item) {
    vesk_check(row_of(item)->parent() == list);
    // Must come before the lines below: it ends the editing of another row while `edited` still
    // names that row, and its focus change would otherwise switch this label's highlight back on.
    var_item_focus(item);
    row_of(item)->set_edited(true);
    list->edited = item;
}

bool var_item_list_exit_edit_mode(VarItemList* list, bool notify) {
    vesk_check(list);
    if (!list->edited) return false;
    // Cleared before the look changes and the callback runs, so a callback that calls back into
    // the list finds no row being edited.
    Row* row = row_of(std::exchange(list->edited, nullptr));
    row->set_edited(false);
    if (notify) row->notify();
    return true;
}
