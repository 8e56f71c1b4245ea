/*
 * Builds ready-made screens as pairs of widgets, one for each display, with the same content on
 * both apart from icons, wording and colours that may differ. Only the front widget gets a
 * callback, wrapped by the scene's `deferred`, so a choice runs on the app's thread and is dropped
 * if the scene has gone. The outer GUI lock spans the shorter ones inside `on_both` and `each`, so
 * the GUI does not meet a half-built screen.
 */
#include "applications/app_frame/views.h"

namespace {

// The fields are named because blue comes first in `Color`: the red part is 0xED.
constexpr Color kDestructiveColor{.b = 0x18, .g = 0x00, .r = 0xED, .a = 0xFF};
constexpr Color kPlainColor{0xFF, 0xFF, 0xFF, 0xFF};

} // namespace

Both<StatusView> show_status(SceneBase& scene, const StatusIcon& icon, const char* text,
                             const char* auxiliary_text) {
    const GuiLock lock;
    const Both<StatusView> views = scene.on_both(status_view_alloc);
    status_view_set_icon(views.front, icon.front, icon.front.is_animation());
    status_view_set_icon(views.back, icon.back, icon.back.is_animation());
    views.each(status_view_set_primary_text, text);
    views.each(status_view_set_auxiliary_text, auxiliary_text);
    return views;
}

Both<Submenu> show_submenu(SceneBase& scene, const std::vector<SubmenuEntry>& entries,
                           uint32_t* focus) {
    const GuiLock lock;
    const Both<Submenu> menus = scene.on_both(submenu_alloc);
    uint32_t position = 0;
    for (const SubmenuEntry& entry : entries) {
        // Holds copies of the action and of the pointer, since `entries` may be gone by the time
        // of a choice. What `focus` points to must therefore last as long as the scene.
        const auto chosen = [focus, action = entry.action](uint32_t index) {
            // Stored before the action, so that the place is already kept when the action asks for
            // another scene.
            if (focus) *focus = index;
            if (action) action();
        };
        const char* auxiliary =
            entry.auxiliary_text.empty() ? nullptr : entry.auxiliary_text.c_str();
        submenu_add_item(menus.front, entry.text.c_str(), auxiliary, position,
                         scene.deferred(chosen));
        submenu_add_item(menus.back, entry.text.c_str(), auxiliary, position);
        ++position;
    }
    menus.each(widget_set_scrollbar_enabled, true);
    // Comes after the loop, when the remembered position has an item to refer to.
    menus.each(submenu_set_selected_item_index, focus ? *focus : 0);
    return menus;
}

Both<Dialog> show_dialog(SceneBase& scene, const Question& question) {
    const GuiLock lock;
    const Both<Dialog> dialogs = scene.on_both(dialog_alloc);
    dialog_set_text(dialogs.front, question.text);
    dialog_set_text(dialogs.back, question.back_text ? question.back_text : question.text);
    dialogs.each(dialog_set_text_sub, question.sub_text);
    dialogs.each(dialog_set_options, question.confirm, question.cancel);
    // False becomes 0, the confirm option, and true becomes 1, the cancel option.
    dialogs.each(dialog_select_option, static_cast<uint8_t>(question.focus_cancel));
    dialog_set_option_colors(
        dialogs.front, question.is_destructive ? kDestructiveColor : kPlainColor, kPlainColor);

    // In the order of the options: 0 runs `on_confirm` and 1 the cancel action, so the callback
    // can use the option as an index. `on_confirm` has no fallback and must be set. The reference
    // to `scene` holds because `deferred` drops the call after the scene has been left.
    const std::array<Mailbox::Action, 2> actions{
        question.on_confirm,
        question.on_cancel ? question.on_cancel : [&scene] { scene.go_back(); }};
    dialog_set_callback(dialogs.front,
                        scene.deferred([actions](uint8_t option) { actions[option](); }));
    return dialogs;
}

// The row callbacks hold on to the mailbox and the handler, not to this object, so it may be a
// local variable of the scene's constructor.
SettingsList::SettingsList(SceneBase& scene)
    : Both{scene.on_both(var_item_list_alloc)}, scene_{scene} {
    each(widget_set_scrollbar_enabled, true);
}

// The common path of the `add_` methods: `add_row` is called once for each list, with the wrapped
// handler for the front and an empty callback for the back, and both rows then start at the same
// value.
Both<VarItem> SettingsList::add(const AddRow& add_row, int32_t value, OnChange on_change) {
    const GuiLock lock;
    const Both<VarItem> rows{add_row(front, scene_.deferred(std::move(on_change))),
                             add_row(back, {})};
    rows.each(var_item_set_value, value);
    return rows;
}

Both<VarItem> SettingsList::add_spinbox(const char* label, const char* suffix, Range range,
                                        int32_t value, OnChange on_change) {
    // Capturing by reference is enough, as `add` calls this before it returns and does not keep
    // it.
    const auto add_row = [&](VarItemList* list, VarItemChangeCallback callback) {
        return var_item_list_add_spinbox(list, label, suffix, range.min, range.max, range.step,
                                         std::move(callback));
    };
    return add(add_row, value, std::move(on_change));
}

Both<VarItem> SettingsList::add_timebox(const char* label, Range minutes, int32_t value,
                                        OnChange on_change) {
    const auto add_row = [&](VarItemList* list, VarItemChangeCallback callback) {
        return var_item_list_add_timebox(list, label, minutes.min, minutes.max, minutes.step,
                                         std::move(callback));
    };
    return add(add_row, value, std::move(on_change));
}

Both<VarItem> SettingsList::add_selector(const char* label, const std::vector<std::string>& choices,
                                         int32_t value, OnChange on_change) {
    const auto add_row = [&](VarItemList* list, VarItemChangeCallback callback) {
        return var_item_list_add_selector(list, label, nullptr, choices, std::move(callback));
    };
    return add(add_row, value, std::move(on_change));
}

Both<VarItem> SettingsList::add_switch(const char* label, bool value, OnChange on_change) {
    const auto add_row = [&](VarItemList* list, VarItemChangeCallback callback) {
        return var_item_list_add_switch(list, label, std::move(callback));
    };
    // The bool becomes 1 or 0 here, and `on_change` likewise takes an `int32_t`.
    return add(add_row, value, std::move(on_change));
}
