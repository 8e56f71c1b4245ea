/// The app of the mode switch's position Apps. It resumes the JavaScript app that was last chosen,
/// or lists the installed ones.
#pragma once

#include <cstdint>

struct JsAppIconPath;

inline constexpr char kAppsMenuHeaderImage[] =
    "/ext/apps_assets/shared/images/apps_menu_back_12x12.image";

void apps_menu_on_system_start();
int32_t apps_menu_app(void* argument);

/// Makes the menu show its list when it next starts. Any thread.
void apps_menu_forget_current_app();

/// Apps decide how long the list of apps and that of their settings are, and a row takes some 5
/// KiB. False when another one would leave the rest of the system too little heap. Any thread.
bool apps_menu_has_room_for_row();

/// An app's icons, with the default in place of one that is no picture or too large for a row.
/// Any thread; blocks on the storage.
JsAppIconPath apps_menu_usable_icons(const JsAppIconPath& icons);
