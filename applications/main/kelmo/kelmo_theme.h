/// Themes: the picture that the front display shows during work. Each is a folder under
/// "/ext/apps_assets/kelmo/themes" with a "theme.json". Reading blocks on storage and never writes.
#pragma once

#include "applications/services/kelmo_timer/kelmo_timer_common.h"

#include <optional>
#include <string>
#include <vector>

enum KelmoThemeFileType : uint8_t { KelmoThemeFileTypeImage, KelmoThemeFileTypeAnim };

/// The default theme at first.
struct KelmoTheme {
    bool is_default() const { return name == kKelmoDefaultThemeName; }

    std::string name = kKelmoDefaultThemeName;
    std::string bg_path = "/ext/apps_assets/kelmo/animations/indicator_kelmo_72x16.anim";
    KelmoThemeFileType bg_type = KelmoThemeFileTypeAnim;
    int order = 0;
};

using ThemePickerModel = std::vector<KelmoTheme>;

/// `name` may come from outside; one that is not a plain folder name is refused.
std::optional<KelmoTheme> kelmo_theme_read(std::string_view name);

/// The default theme and every one that can be read, by order and then by name.
ThemePickerModel kelmo_theme_read_all();
