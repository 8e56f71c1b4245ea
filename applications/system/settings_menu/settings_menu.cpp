/*
 * Shows a title card that leads to a menu of the settings apps. The menu scene asks each app for a
 * descriptor, makes rows of those that want to be shown, and has the desktop put the chosen app in
 * the place of this one. When the app is started with an app id as its argument, it goes straight
 * to the menu and selects that row. The id and the first-entry flag live in SettingsApp, because
 * scenes come and go.
 */
#include "applications/system/settings_menu/settings_menu.h"

#include "applications/app_frame/app_frame.h"
#include "applications/services/desktop/desktop.h"
#include "applications/services/gui/modules/anim_title_card.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/modules/title_card.h"
#include "lib/korvel/korvel.h"
#include "lib/settings_helpers/settings_app_descriptor.h"

namespace {

constexpr char kTitle[] = "SETTINGS";
constexpr char kFrontIcon[] = "/ext/apps_assets/settings/animations/settings_front_13x13.anim";
constexpr char kBackIcon[] = "/ext/apps_assets/settings/images/settings_back_18x18.image";
constexpr char kNavBarIcon[] = "/ext/apps_assets/settings/images/settings_back_12x12.image";

constexpr uint32_t kFirstWaveMs = 1000;
constexpr uint32_t kWavePeriodMs = 5000;

enum : uint32_t { SceneIdStart, SceneIdMain };

struct SettingsApp : App {
    using App::App;

    vesk::Record<Desktop> desktop{RECORD_DESKTOP};
    std::string launching_subapp; ///< the app id of the row to select
    bool is_not_first_enter = false;
};

class SettingsSceneStart : public AppScene<SettingsApp> {
public:
    explicit SettingsSceneStart(SettingsApp& app) : AppScene{app} {
        on_keys({InputKeyOk, InputKeyStart}, [&app] { app.next_scene(SceneIdMain); });
        // The first wave comes after 1 s and starts the periodic timer, so the waves follow at
        // about 1, 6 and 11 s.
        after(kFirstWaveMs, [this] {
            run_wave();
            every(kWavePeriodMs, [this] { run_wave(); });
        });

        const GuiLock lock;
        nav_bar_set_visible(app.nav_bar(), false);
        front_card_ = anim_title_card_alloc(front_window());
        anim_title_card_set_title(front_card_, kTitle);
        anim_title_card_set_icon(front_card_, kFrontIcon);
        // std::exchange returns the old flag and sets it: the first entry plays "enter", and later
        // ones "steady".
        anim_title_card_run_icon_anim(
            front_card_, std::exchange(app.is_not_first_enter, true) ? "steady" : "enter");

        TitleCard* back_card = title_card_alloc(back_window());
        title_card_set_title(back_card, kTitle);
        title_card_set_icon(back_card, kBackIcon);
    }

    void on_about_to_exit() override {
        const GuiLock lock;
        anim_title_card_run_icon_anim(front_card_, "exit");
    }

    /// Only the mode switch leads out of here.
    bool on_back() override { return true; }

private:
    void run_wave() {
        const GuiLock lock;
        anim_title_card_run_background_anim(front_card_);
    }

    AnimTitleCard* front_card_;
};

class SettingsSceneMain : public AppScene<SettingsApp> {
public:
    explicit SettingsSceneMain(SettingsApp& app) : AppScene{app} {
        // The apps ask their services for what they show, so this comes before the GUI lock.
        std::vector<SettingsAppDescriptor> descriptors(KORVEL_SETTINGS_APPS.size());
        for (size_t row = 0; row < descriptors.size(); ++row) {
            // A direct call on this thread, with the descriptor to fill in as the argument.
            KORVEL_SETTINGS_APPS[row].app(&descriptors[row]);
        }
        // Emptying the id makes the selection apply once; a later entry starts at the first row.
        // The string moved out lives until show() returns, so the view of it stays valid.
        show(descriptors, std::exchange(app.launching_subapp, {}));
    }

private:
    void show(std::span<const SettingsAppDescriptor> descriptors, std::string_view selected_appid) {
        const GuiLock lock;
        const Both<Menu> menus = on_both(menu_alloc);
        const auto open = deferred([this](uint32_t row) {
            // The row indexes KORVEL_SETTINGS_APPS, hidden apps included, and is therefore not the
            // position in the menu.
            desktop_replace_current_app(app.desktop.get(), KORVEL_SETTINGS_APPS[row].name, nullptr);
        });

        // Counts visible rows only. If row 1 of the table is hidden, the app in row 2 has position
        // 1, and that is what the menu must be told to select. An id that matches no visible row
        // leaves the selection at 0.
        uint32_t position = 0;
        uint32_t selected = 0;
        for (uint32_t row = 0; row < descriptors.size(); ++row) {
            const SettingsAppDescriptor& entry = descriptors[row];
            if (!entry.display_in_menu) continue;
            menu_add_item(menus.front, entry.front_title.c_str(), entry.menu_extra.c_str(),
                          entry.front_icon.c_str(), row, open);
            // Without a callback, so that a choice is acted on once, by the front menu.
            menu_add_item(menus.back, entry.back_title.c_str(), entry.menu_extra.c_str(),
                          entry.back_icon.c_str(), row);
            if (KORVEL_SETTINGS_APPS[row].appid == selected_appid) selected = position;
            ++position;
        }

        app.show_nav_bar(kNavBarIcon, kTitle);
        menus.each(widget_set_scrollbar_enabled, true);
        // An empty menu has no item to select.
        if (position > 0) menus.each(menu_set_selected_item_index, selected);
    }
};

constexpr Scene start_scene = make_scene<SettingsSceneStart>();
constexpr Scene main_scene = make_scene<SettingsSceneMain>();
// In the order of the scene ids: SceneIdStart is 0 and SceneIdMain is 1.
constexpr SceneArray scenes[] = {&start_scene, &main_scene};

} // namespace

int32_t settings_app(void* argument) {
    SettingsApp app{scenes};
    if (argument) {
        app.launching_subapp = static_cast<const char*>(argument);
        // Puts the title card beneath the menu, so that Back from the menu leads there as in a
        // normal start.
        app.next_scenes({SceneIdStart, SceneIdMain});
    } else {
        app.next_scene(SceneIdStart);
    }
    return app.run();
}
