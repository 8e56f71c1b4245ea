/*
 * Shows an icon, two texts and two options, and reports which option is picked. Input goes to a
 * focus group that holds both options; the picked one hands its index to the dialog's callback.
 * The constructor builds all the parts first, then arranges them by the flow direction that the
 * dialog has by then: a column puts the options below the text, a row puts them beside it.
 */
#include "applications/services/gui/modules/dialog.h"

#include "applications/services/gui/modules/classes.h"
#include "applications/services/gui/modules/list_keys.h"
#include "applications/services/gui/modules/menu_base.h"

namespace prop = gfx::prop;
using gfx::FlexAlign;

namespace {

constexpr gfx::Class dialog_text_lvgl_class = text_class("dialog-text");
constexpr gfx::Class dialog_text_sub_lvgl_class = text_class("dialog-text-sub");
constexpr gfx::Class dialog_cursor_lvgl_class = text_class("dialog-cursor");
constexpr gfx::Class dialog_option_lvgl_class{.name = "dialog-option", .base = &gfx::object_class};

} // namespace

// One answer: a cursor and a label in a row. The option itself takes the focus, and its two parts
// follow.
struct DialogOption : gfx::Object {
    DialogOption(gfx::Object* parent, uint8_t option_index)
        : Object{parent, dialog_option_lvgl_class}, index{option_index} {
        set_flex_flow(gfx::FlexFlow::Row).set(prop::flex_cross_place, FlexAlign::Center);
        set_flag(gfx::Flag::Scrollable, false);
        label->set_long_mode(gfx::LongMode::Scroll);
        // The focus lands on the option, but the colours belong to the cursor and the label, so
        // the state is passed on to both. Without this, the colours from set_focus_color() would
        // not appear.
        on_focus_change(this, [this](bool focused) {
            arrow->set_state(gfx::State::Focused, focused);
            label->set_state(gfx::State::Focused, focused);
        });
    }

    void set_focus_color(Color color) {
        arrow->set(prop::text_color, to_rgb(color), gfx::State::Focused);
        label->set(prop::text_color, to_rgb(color), gfx::State::Focused);
    }

    gfx::Label* const arrow = create_text(this, kMenuCursor, dialog_cursor_lvgl_class);
    gfx::Label* const label = gfx::create<gfx::Label>(this);
    // Equals the option's place in Dialog::options, and is what the dialog's callback receives.
    const uint8_t index;
};

namespace {

// The cast holds because this callback is installed only through the class of Dialog. With no
// callback set, the event still goes through the group and its result is returned.
bool dialog_input_callback(Widget* widget, const InputEvent* event) {
    auto* dialog = static_cast<Dialog*>(widget);
    return navigate_group<DialogOption>(dialog->options_group, *event, [&](DialogOption* option) {
        if (dialog->callback) dialog->callback(option->index);
    });
}

constexpr WidgetClassData dialog_class_data{.input_callback = dialog_input_callback};
constexpr gfx::Class dialog_lvgl_class = full_size_class("widget-dialog", &dialog_class_data);

// Main and sub text share a row here, and both containers span the dialog's width.
void put_options_below_text(Dialog* dialog) {
    dialog->text_cont->set_flex_flow(gfx::FlexFlow::Row).set(prop::width, full);
    dialog->options_cont->set(prop::width, full);
}

// The texts are stacked and centred vertically. Only their container grows, so it takes the width
// that the options leave over. The negative row padding draws the two options 2 pixels closer
// together.
void put_options_beside_text(Dialog* dialog) {
    dialog->icon->set(prop::margin_right, 2);
    dialog->text_cont->set_flex_flow(gfx::FlexFlow::Column)
        .set(prop::flex_main_place, FlexAlign::Center)
        .set_size(full, full)
        .set(prop::flex_grow, 1);
    dialog->options_cont->set(prop::pad_row, -2);
}

} // namespace

// The labels and options are created inside containers that are declared before them in the class,
// and so exist by then. Keep that order of members.
Dialog::Dialog(gfx::Object* parent)
    : Widget{parent, dialog_lvgl_class}, text_main{gfx::create<gfx::Label>(text_cont,
                                                                           dialog_text_lvgl_class)},
      text_sub{gfx::create<gfx::Label>(text_cont, dialog_text_sub_lvgl_class)},
      options{gfx::create<DialogOption>(options_cont, uint8_t{0}),
              gfx::create<DialogOption>(options_cont, uint8_t{1})} {
    // The icon and the sub text stay hidden until their setters are given something to show.
    icon->set_visible(false);
    text_main->set_long_mode(gfx::LongMode::Dots);
    text_sub->set_long_mode(gfx::LongMode::Dots);
    text_sub->set_visible(false);
    lv_label_ext_set_max_lines(text_sub, 1);

    options_cont->set_flex_flow(gfx::FlexFlow::Column);
    // Membership in the group is what lets navigate_group() and dialog_select_option() reach the
    // options.
    for (DialogOption* option : options) options_group.add(option);

    // The display's theme has chosen the direction.
    (gfx::is_column(get(prop::flex_flow)) ? put_options_below_text : put_options_beside_text)(this);
}

Dialog* dialog_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<Dialog>(parent);
}

void dialog_set_text(Dialog* dialog, const char* text) {
    vesk_check(dialog && text);
    dialog->text_main->set_text(text);
}

void dialog_set_text_sub(Dialog* dialog, const char* text) {
    vesk_check(dialog);
    set_optional_text(dialog->text_sub, text);
}

void dialog_set_icon(Dialog* dialog, ImageSource source) {
    vesk_check(dialog);
    source.show_in(*dialog->icon);
    // Depends on a source being given, not on whether it could be decoded.
    dialog->icon->set_visible(static_cast<bool>(source));
}

void dialog_set_options(Dialog* dialog, const char* text0, const char* text1) {
    vesk_check(dialog && text0 && text1);
    dialog->options[0]->label->set_text(text0);
    dialog->options[1]->label->set_text(text1);
}

void dialog_set_option_colors(Dialog* dialog, Color color0, Color color1) {
    vesk_check(dialog);
    dialog->options[0]->set_focus_color(color0);
    dialog->options[1]->set_focus_color(color1);
}

// Moves the focus without running the dialog's callback. An index of 2 or more fails the check.
void dialog_select_option(Dialog* dialog, uint8_t index) {
    vesk_check(dialog && index < dialog->options.size());
    dialog->options_group.focus(dialog->options[index]);
}

void dialog_set_callback(Dialog* dialog, DialogCallback callback) {
    vesk_check(dialog);
    dialog->callback = std::move(callback);
}
