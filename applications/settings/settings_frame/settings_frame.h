/// What all settings apps add to the app frame: an entry that also describes the app to the
/// settings menu, the navigation bar, and the way back to that menu. See docs/writing-an-app.md.
#pragma once

#include "applications/app_frame/app_frame.h"
#include "applications/services/desktop/desktop.h"
#include "lib/settings_helpers/settings_app_descriptor.h"

class SettingsFrame : public App {
public:
    /// `location` is the first place in the navigation bar.
    SettingsFrame(std::span<const SceneArray> scenes, const char* location,
                  const char* header_text = nullptr);

    // Both only ask the desktop: the app runs on until it is stopped.

    /// To the settings menu, with this app's row focused.
    void exit_to_menu();
    /// `name` is borrowed.
    void exit_to_app(const char* name);

private:
    void on_last_scene_left() override { exit_to_menu(); }

    void ask_desktop(const char* name, const char* argument);

    vesk::Record<Desktop> desktop_{RECORD_DESKTOP};
};

/// A scene from which Back leads straight to the settings menu, whatever lies below it.
template <typename A>
struct ExitScene : AppScene<A> {
    using AppScene<A>::AppScene;

    bool on_back() override {
        this->app.exit_to_menu();
        return true;
    }
};

/// A row of the settings menu, with the same title on both displays.
SettingsAppDescriptor settings_row(const char* title, const StatusIcon& icon,
                                   std::string menu_extra = {});

/// The app id of the calling thread.
const char* settings_current_appid();

/// The whole body of a settings app's entry, which has two callers. The loader runs it on a thread
/// with the app's id, perhaps with a text, which is ignored. The settings menu calls it on its own
/// thread with a `SettingsAppDescriptor` to fill.
///
/// `A` has a `kAppId` and a static `describe()`, and its constructor asks for the first scene.
template <typename A>
int32_t settings_entry(void* argument) {
    if (argument && std::string_view{A::kAppId} != settings_current_appid()) {
        *static_cast<SettingsAppDescriptor*>(argument) = A::describe();
        return 0;
    }
    return A{}.run();
}
