#include "applications/settings/settings_frame/screens.h"

#include "applications/settings/settings_frame/view_parts.h"
#include "lib/api_version/api_version.h"
#include "lib/version/version.h"

Both<StatusView> show_status(SceneBase& scene, const StatusIcon& icon, const StatusTexts& texts) {
    const GuiLock lock;
    const Both<StatusView> views = scene.on_both(status_view_alloc);
    update_status(views, icon, texts);
    return views;
}

void update_status(const Both<StatusView>& views, const StatusIcon& icon,
                   const StatusTexts& texts) {
    const GuiLock lock;
    status_view_set_icon(views.front, icon.front, icon.front.is_animation());
    status_view_set_primary_text(views.front, texts.front);
    status_view_set_icon(views.back, icon.back, icon.back.is_animation());
    status_view_set_primary_text(views.back, texts.back);
    status_view_set_auxiliary_text(views.back, texts.back_auxiliary);
}

void show_front_status(SceneBase& scene, ImageSource icon, const char* text) {
    const GuiLock lock;
    StatusView* view = status_view_alloc(scene.front_window());
    status_view_set_icon(view, icon, icon.is_animation());
    status_view_set_primary_text(view, text);
}

void show_look_at_back(SceneBase& scene) {
    show_front_status(scene, kInfoIcon.front, "Look at back\nscreen");
}

Both<Label> show_text_page(SceneBase& scene, std::string_view text) {
    const GuiLock lock;
    const Both<Label> labels{add_label(scene.front_window(), text, kFontRegular5),
                             add_label(scene.back_window(), text, kFontRegular7)};
    labels.each(label_set_inline_text_color_formatting, true);
    widget_set_padding(labels.front, 0, 2, 0, 0);
    label_set_line_spacing(labels.front, -2);
    widget_set_padding(labels.back, 2, 4, 0, 0);
    widget_set_scrollbar_enabled(scene.front_window(), true);
    widget_set_scrollbar_enabled(scene.back_window(), true);
    return labels;
}

std::string firmware_version_text() {
    const Version* version = version_get();
    return vesk::format("#888888 Version:# %s\n"
                        "#888888 Branch:#\n%s\n"
                        "#888888 Commit hash:#\n%s\n"
                        "#888888 API version:# %s\n"
                        "#888888 Build date:#\n%s",
                        version_get_version(version), version_get_gitbranch(version),
                        version_get_githash(version), web_server_get_api_version_string().c_str(),
                        version_get_builddate(version));
}
