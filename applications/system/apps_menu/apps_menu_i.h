#pragma once

#include "applications/app_frame/app_frame.h"

enum : uint32_t { AppsMenuSceneIdStart, AppsMenuSceneIdMain, AppsMenuSceneIdEmpty };

struct AppsMenu : App {
    using App::App;

    bool is_not_first_enter = false; ///< Of the start scene.
};

extern const std::span<const SceneArray> apps_menu_scenes;

/// The app that the next start resumes; empty for none.
void apps_menu_remember(const std::string& app_id);
