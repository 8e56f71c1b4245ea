/*
 * Shows the app's name and icon with the choice between Start and Setup, and opens the run or the
 * setup scene. The front dialog takes the decision; the menu on the back display lists the same
 * choices. app.js_app_info must be filled before this scene is built, as it is dereferenced
 * without a check.
 */
#include "applications/system/js_app_launcher/js_app_launcher_i.h"

#include "applications/services/gui/modules/menu.h"
#include "applications/system/apps_menu/apps_menu.h"

namespace {

constexpr uint32_t kStartColor = 0x22C55E;
constexpr uint32_t kSetupColor = 0xFF6D16;

struct JsAppLauncherSceneStart : JsAppLauncherScene {
    explicit JsAppLauncherSceneStart(JsAppLauncher& app) : JsAppLauncherScene{app} {
        const JsAppInfo& info = *app.js_app_info;
        const JsAppIconPath icons = apps_menu_usable_icons(info.path.icon);
        const GuiLock lock;

        Dialog* const dialog = dialog_alloc(front_window());
        dialog_set_icon(dialog, icons.front.c_str());
        dialog_set_text(dialog, info.manifest.name.c_str());
        dialog_set_options(dialog, "Start", "Setup");
        dialog_set_option_colors(dialog, color_hex_to_rgb(kStartColor),
                                 color_hex_to_rgb(kSetupColor));
        // Option 0 is Start, the first label given above; the other one opens Setup and passes its
        // title along.
        dialog_set_callback(dialog, deferred([&app](uint8_t option) {
                                if (option == 0) return app.next_scene(JsAppLauncherSceneIdRun);
                                app.next_scene(JsAppLauncherSceneIdSetup, "SETUP");
                            }));

        Menu* const menu = menu_alloc(back_window());
        // No callback is given here, so a choice is acted on once, by the dialog.
        menu_add_item(menu, "Start", nullptr, "/ext/apps_assets/shared/images/start_11x11.image",
                      0);
        menu_add_item(menu, "Setup", nullptr, "/ext/apps_assets/shared/images/setup_11x11.image",
                      1);
    }
};

} // namespace

constinit const Scene js_app_launcher_scene_start = make_scene<JsAppLauncherSceneStart>();
