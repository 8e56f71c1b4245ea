/// The app of the mode switch's position Apps. It resumes the JavaScript app that was last chosen,
/// or lists the installed ones.
#pragma once

#include <cstdint>

inline constexpr char kAppsMenuHeaderImage[] =
    "/ext/apps_assets/shared/images/apps_menu_back_12x12.image";

void apps_menu_on_system_start();
int32_t apps_menu_app(void* argument);

/// Makes the menu show its list when it next starts. Any thread.
void apps_menu_forget_current_app();
