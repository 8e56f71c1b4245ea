/*
 * The three scenes of the menu: an animated title, the list of installed apps, and a hint for when
 * there are none. OK or Start leads from the title to the list, which replaces itself with the
 * hint if it ends up empty. Choosing an app starts it through the launcher and, if that succeeds,
 * stores its id for the next start. Views are touched under the GUI lock, while slow storage work
 * is kept outside it.
 */
#include "applications/system/apps_menu/apps_menu_i.h"

#include "applications/services/gui/modules/anim_title_card.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/modules/title_card.h"
#include "applications/system/apps_menu/apps_menu.h"
#include "lib/js_app/js_app.h"
#include "lib/js_app_launcher/js_app_launcher.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr char TAG[] = "AppsMenu";

constexpr char kTitle[] = "APPS";
constexpr uint32_t kFirstWaveMs = 1000;
constexpr uint32_t kWavePeriodMs = 5000;
constexpr size_t kMaxApps = 256;

class AppsMenuSceneStart : public AppScene<AppsMenu> {
public:
    explicit AppsMenuSceneStart(AppsMenu& app) : AppScene{app} {
        const GuiLock lock;
        nav_bar_set_visible(app.nav_bar(), false);

        front_card_ = anim_title_card_alloc(front_window());
        anim_title_card_set_title(front_card_, kTitle);
        anim_title_card_set_icon(
            front_card_, "/ext/apps_assets/apps_menu/animations/apps_menu_front_13x13.anim");
        // The flag lives in the app, since each visit builds a new scene. The first visit plays
        // "enter", and every later one goes straight to "steady".
        const bool is_return = std::exchange(app.is_not_first_enter, true);
        anim_title_card_run_icon_anim(front_card_, is_return ? "steady" : "enter");

        TitleCard* const back_card = title_card_alloc(back_window());
        title_card_set_title(back_card, kTitle);
        title_card_set_icon(back_card,
                            "/ext/apps_assets/apps_menu/images/apps_menu_back_18x18.image");

        on_keys({InputKeyOk, InputKeyStart}, [&app] { app.next_scene(AppsMenuSceneIdMain); });
        // The first wave waits for 1 s and starts the 5 s timer itself, so waves come at about 1
        // s, 6 s, 11 s and so on.
        after(kFirstWaveMs, [this] {
            run_wave();
            every(kWavePeriodMs, [this] { run_wave(); });
        });
    }

private:
    /// Only the mode switch leaves the menu.
    bool on_back() override { return true; }

    void on_about_to_exit() override {
        // Callbacks and hooks of a scene run without the GUI lock, so each takes it for itself.
        const GuiLock lock;
        anim_title_card_run_icon_anim(front_card_, "exit");
    }

    void run_wave() {
        const GuiLock lock;
        anim_title_card_run_background_anim(front_card_);
    }

    AnimTitleCard* front_card_ = nullptr;
};

class AppsMenuSceneMain : public AppScene<AppsMenu> {
public:
    explicit AppsMenuSceneMain(AppsMenu& app) : AppScene{app} {
        app.show_nav_bar(kAppsMenuHeaderImage, kTitle);
        // The list is built on both displays in step; an item has the same index in each menu.
        const Both<Menu> menus = on_both(menu_alloc);
        menus.each(widget_set_scrollbar_enabled, true);

        const bool shows_debug_apps = vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug);
        js_app_registry_list_apps([&](const JsAppInfo& info) {
            // Debug apps are listed only on a device with the debug flag set. They are skipped
            // before the limits, so they use up no room.
            if (info.manifest.is_debug && !shows_debug_apps) return;
            // Checked before each row, as the heap shrinks with every one added. An app without
            // room is logged and left out, and the walk through the registry goes on.
            if (app_ids_.size() == kMaxApps || !apps_menu_has_room_for_row()) {
                return VESK_LOG_W(TAG, "No room to list %s", info.manifest.id.c_str());
            }
            add(menus, info);
        });
        // Also reached when apps are installed but all of them were filtered out or found no room.
        if (app_ids_.empty()) app.replace_scene(AppsMenuSceneIdEmpty);
    }

private:
    void add(const Both<Menu>& menus, const JsAppInfo& info) {
        const char* const name = info.manifest.name.c_str();
        // Taken before the push, so it is the position of this app's id: the first app gets 0.
        const uint32_t index = app_ids_.size();
        app_ids_.push_back(info.manifest.id);
        // Reads the icon files, so it comes before the GUI lock; holding the lock here would stall
        // drawing while the card is read.
        const JsAppIconPath icons = apps_menu_usable_icons(info.path.icon);

        const GuiLock lock;
        // Only the front item carries the callback. It looks the id up by index when the item is
        // chosen, as a reference taken now would dangle once the vector grows.
        menu_add_item(menus.front, name, nullptr, icons.front.c_str(), index,
                      deferred([this](uint32_t chosen) { launch(app_ids_[chosen]); }));
        menu_add_item(menus.back, name, nullptr, icons.back.c_str(), index);
    }

    static void launch(const std::string& id) {
        const auto status = js_app_launcher_start(id.c_str(), JsAppLauncherStartModeShowMenu);
        // An app that was refused is not stored, so the next start does not try to resume it.
        if (status == JsAppLauncherStatusOk) apps_menu_remember(id);
    }

    std::vector<std::string> app_ids_;
};

struct AppsMenuSceneEmpty : AppScene<AppsMenu> {
    explicit AppsMenuSceneEmpty(AppsMenu& app) : AppScene{app} {
        const GuiLock lock;
        const Both<StatusView> views = show_status(*this, {kInfoIcon.front, kErrorIcon.back},
                                                   "No apps yet, go to\nhttp://10.0.4.20");
        status_view_set_primary_text(views.back, "No apps yet. Add via http://10.0.4.20");
    }
};

constexpr Scene kStart = make_scene<AppsMenuSceneStart>();
constexpr Scene kMain = make_scene<AppsMenuSceneMain>();
constexpr Scene kEmpty = make_scene<AppsMenuSceneEmpty>();
// In the order of the `AppsMenuSceneId` values, which serve as indices: 0 is the start, 1 the
// list, 2 the hint.
constexpr SceneArray kScenes[]{&kStart, &kMain, &kEmpty};

} // namespace

// The header's `extern` declaration gives this const external linkage; without it the name would
// be local to this file.
constinit const std::span<const SceneArray> apps_menu_scenes{kScenes};
