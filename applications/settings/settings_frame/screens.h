/// Screens that several settings apps show. Like those of the app frame, they take the GUI lock
/// themselves and end with the scene.
#pragma once

#include "applications/app_frame/views.h"
#include "applications/services/gui/modules/label.h"

inline constexpr StatusIcon kCheckmarkIcon{
    "/ext/apps_assets/shared/images/checkmark_front_8x8.image",
    "/ext/apps_assets/shared/images/checkmark_back_11x11.image"};

/// A status whose displays word it differently.
struct StatusTexts {
    const char* front;
    const char* back;
    const char* back_auxiliary = nullptr;
};

Both<StatusView> show_status(SceneBase& scene, const StatusIcon& icon, const StatusTexts& texts);
/// Changes what `show_status` has built.
void update_status(const Both<StatusView>& views, const StatusIcon& icon, const StatusTexts& texts);

/// A status on the front display alone, for a scene that builds the back one itself.
void show_front_status(SceneBase& scene, ImageSource icon, const char* text);
void show_look_at_back(SceneBase& scene);

/// A long text that the encoder scrolls. "#888888 words#" shows those words in grey.
Both<Label> show_text_page(SceneBase& scene, std::string_view text);

/// The running firmware's version data for a text page, without a final line break.
std::string firmware_version_text();
