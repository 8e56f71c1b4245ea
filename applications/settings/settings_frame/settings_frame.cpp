#include "applications/settings/settings_frame/settings_frame.h"

namespace {

constexpr char kHeaderImage[] = "/ext/apps_assets/settings/images/settings_back_12x12.image";

} // namespace

SettingsFrame::SettingsFrame(std::span<const SceneArray> scenes, const char* location,
                             const char* header_text)
    : App{scenes} {
    show_nav_bar(kHeaderImage, header_text, location);
}

void SettingsFrame::exit_to_menu() {
    ask_desktop("settings_menu", settings_current_appid());
}

void SettingsFrame::exit_to_app(const char* name) {
    ask_desktop(name, nullptr);
}

// A request by name outranks the mode switch. If that has moved while the scene was waiting for a
// service, the stop is here already, and it must come first.
void SettingsFrame::ask_desktop(const char* name, const char* argument) {
    post([=, this] { desktop_replace_current_app(desktop_.get(), name, argument); });
}

SettingsAppDescriptor settings_row(const char* title, const StatusIcon& icon,
                                   std::string menu_extra) {
    return {.front_title = title,
            .back_title = title,
            .menu_extra = std::move(menu_extra),
            .front_icon = icon.front.path,
            .back_icon = icon.back.path};
}

const char* settings_current_appid() {
    return vesk_thread_get_appid(vesk_thread_get_current_id());
}
