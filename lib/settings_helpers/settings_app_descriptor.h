#pragma once

#include <string>

/// How a settings app presents itself in the settings menu, which hands it a fresh one to fill.
struct SettingsAppDescriptor {
    std::string front_title;
    std::string back_title;
    std::string menu_extra; ///< The second line of both entries.
    std::string front_icon;
    std::string back_icon;
    bool display_in_menu = true;
};
