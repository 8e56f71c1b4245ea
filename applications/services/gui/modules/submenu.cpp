#include "applications/services/gui/modules/submenu.h"

#include "applications/services/gui/modules/classes.h"
#include "applications/services/gui/modules/list_keys.h"

namespace {

constexpr gfx::Class submenu_item_lvgl_class = row_class("submenu-item", gfx::object_class);
constexpr gfx::Class submenu_cursor_lvgl_class = text_class("submenu-cursor");

struct SubmenuItem : gfx::Object {
    SubmenuItem(gfx::Object* parent, const char* primary_text, const char* auxiliary_text)
        : Object{parent, submenu_item_lvgl_class}, primary_label{create_text(this, primary_text)} {
        primary_label->set(gfx::prop::flex_grow, 1);
        primary_label->set_long_mode(gfx::LongMode::Clip);
        if (auxiliary_text) {
            gfx::Label* auxiliary_label = create_text(this, auxiliary_text);
            auxiliary_label->align(gfx::Align::RightMid).set_flag(gfx::Flag::IgnoreLayout);
        }
        on_focus_change(this, [this](bool focused) { show_focus(focused); });
    }

    void show_focus(bool focused) {
        cursor->set_state(gfx::State::Focused, focused);
        if (focused) {
            start_marquee(primary_label);
        } else {
            primary_label->set_long_mode(gfx::LongMode::Clip);
        }
    }

    gfx::Label* const cursor = create_text(this, kMenuCursor, submenu_cursor_lvgl_class);
    gfx::Label* const primary_label;
    uint32_t index = 0;
    SubmenuItemCallback callback;
};

bool submenu_input_callback(Widget* widget, const InputEvent* event) {
    gfx::Group& group = static_cast<Submenu*>(widget)->group;
    return navigate_group<SubmenuItem>(group, *event, [](SubmenuItem* item) {
        if (item->callback) item->callback(item->index);
    });
}

constexpr WidgetClassData submenu_class_data{.input_callback = submenu_input_callback};
constexpr gfx::Class submenu_lvgl_class =
    full_size_class("widget-submenu", &submenu_class_data, menu_base_lvgl_class);

} // namespace

Submenu::Submenu(gfx::Object* parent) : MenuBase{parent, submenu_lvgl_class} {}

Submenu* submenu_alloc(Widget* parent) {
    vesk_check(parent);
    return gfx::create<Submenu>(parent);
}

void submenu_add_item(Submenu* submenu, const char* primary_text, const char* auxiliary_text,
                      uint32_t index, SubmenuItemCallback callback) {
    vesk_check(submenu && primary_text);
    auto* item = gfx::create<SubmenuItem>(submenu, primary_text, auxiliary_text);
    item->index = index;
    item->callback = std::move(callback);
    submenu->add_row(item);
}

void submenu_set_selected_item_index(Submenu* submenu, uint32_t index) {
    vesk_check(submenu);
    for (gfx::Object* item : submenu->group.members()) {
        if (static_cast<SubmenuItem*>(item)->index == index) {
            submenu->group.focus(item);
            item->scroll_into_view();
            return;
        }
    }
}
