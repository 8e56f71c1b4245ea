/// The setup menu of the app's profile, with its theme and smart-home pages.
#include "applications/main/kelmo/kelmo_i.h"
#include "applications/main/kelmo/widgets/theme_picker.h"
#include "applications/services/gui/modules/menu.h"
#include "lib/toolbox/text.h"

namespace {

// One row of the setup menu: the front and back displays share the label but have an icon each,
// and `scene` is the page the row opens.
struct SetupEntry {
    const char* label;
    const char* front_icon;
    const char* back_icon;
    KelmoAppSceneId scene;
    // Goes to `next_scene()` along with the scene when the row is chosen.
    const char* location;
};

// The position in this table is also the index each item reports and the one kept in
// `app.setup_menu_idx`, so reordering the rows means reordering `sub_labels` below as well.
constexpr SetupEntry kEntries[] = {
    {"Timer", "/ext/apps_assets/kelmo/images/hourglass_8x8.image",
     "/ext/apps_assets/kelmo/images/hourglass_11x11.image", KelmoAppSceneIdSetupTimer, "TIMER"},
    {"Theme", "/ext/apps_assets/kelmo/images/palette_8x8.image",
     "/ext/apps_assets/kelmo/images/palette_11x11.image", KelmoAppSceneIdSetupTheme, "THEME"},
    {"Smart home", "/ext/apps_assets/kelmo/images/smart_home_8x8.image",
     "/ext/apps_assets/kelmo/images/smart_home_11x11.image", KelmoAppSceneIdSetupSmartHome,
     "SMART HOME"},
};

struct KelmoSceneSetup : KelmoScene {
    explicit KelmoSceneSetup(KelmoApp& app) : KelmoScene{app} {
        const KelmoTimerPreset preset = kelmo_get_timer_preset(app);
        // Runs parallel to `kEntries`. A row added there without a text here would get a null
        // sub-label, because missing initialisers become null pointers.
        const char* const sub_labels[std::size(kEntries)] = {
            kelmo_timer_get_mode_names()[preset.timer_config.mode], "",
            preset.app_config.is_smart_home_enabled ? "On" : "Off"};
        const auto open = deferred([&app](uint32_t index) {
            // Remembered before leaving, so that the menu built on the way back selects the same
            // row again.
            app.setup_menu_idx = index;
            app.next_scene(kEntries[index].scene, kEntries[index].location);
        });

        const GuiLock lock;
        const Both<Menu> menus = on_both(menu_alloc);
        for (uint32_t index = 0; index < std::size(kEntries); ++index) {
            const SetupEntry& entry = kEntries[index];
            menu_add_item(menus.front, entry.label, sub_labels[index], entry.front_icon, index,
                          open);
            // The back menu gets no callback: it shows the same rows, but only the front one opens
            // pages.
            menu_add_item(menus.back, entry.label, sub_labels[index], entry.back_icon, index);
        }
        menus.each(menu_set_selected_item_index, app.setup_menu_idx);
        menus.each(widget_set_scrollbar_enabled, true);
    }

    bool on_back() override {
        // Leaving by Back forgets the row, so the next visit begins at the top. Opening a page
        // does not pass through here and keeps it.
        app.setup_menu_idx = 0;
        return false;
    }
};

class KelmoSceneSetupTheme : public KelmoScene {
public:
    // Shows the stored themes with the profile's current one selected, and a mirror of the front
    // display on the back.
    explicit KelmoSceneSetupTheme(KelmoApp& app) : KelmoScene{app} {
        ThemePickerModel themes = kelmo_theme_read_all();
        const auto current = std::ranges::find(
            themes, kelmo_get_timer_preset(app).app_config.theme_name, &KelmoTheme::name);
        // A name that is no longer among the themes, or an empty list, falls back to index 0. A
        // match in third place gives 2. This has to be worked out before the list is moved into
        // the picker, as `current` points into it.
        const auto index = current == themes.end() ? 0 : current - themes.begin();

        const GuiLock lock;
        ThemePicker* picker = theme_picker_alloc(front_window());
        theme_picker_set_model(picker, std::move(themes));
        theme_picker_set_current_item(picker, static_cast<size_t>(index));
        theme_picker_set_callback(picker,
                                  deferred([this](const KelmoTheme& theme) { save(theme); }));
        widget_set_align(picker, AlignCenter);
        widget_set_align(display_mirror_alloc(back_window()), AlignCenter);
    }

private:
    // Changes only the theme name in a freshly read preset, so the other settings survive. The app
    // config is applied as well as stored, and then the scene closes itself.
    void save(const KelmoTheme& theme) {
        KelmoTimerPreset preset = kelmo_get_timer_preset(app);
        text_copy(preset.app_config.theme_name, theme.name);
        kelmo_set_app_config(app, preset.app_config);
        kelmo_set_timer_preset(app, preset);
        app.previous_scene();
    }
};

class KelmoSceneSetupSmartHome : public KelmoScene {
public:
    explicit KelmoSceneSetupSmartHome(KelmoApp& app)
        : KelmoScene{app}, is_enabled_{
                               kelmo_get_timer_preset(app).app_config.is_smart_home_enabled} {
        // The switch only changes the member. Nothing is stored until the scene is destroyed.
        SettingsList{*this}.add_switch("Trigger smart\nhome", is_enabled_,
                                       [this](int32_t value) { is_enabled_ = value != 0; });
    }

    // Saving here covers every way out of the page, so Back needs no handler of its own.
    ~KelmoSceneSetupSmartHome() override {
        if (app.show_timer_requested) {
            return; // the app's config is that of the incoming timer by now
        }
        // Read again instead of kept from the constructor, so that only this one setting is
        // overwritten.
        KelmoTimerPreset preset = kelmo_get_timer_preset(app);
        preset.app_config.is_smart_home_enabled = is_enabled_;
        kelmo_set_app_config(app, preset.app_config);
        kelmo_set_timer_preset(app, preset);
    }

private:
    bool is_enabled_;
};

} // namespace

const Scene kelmo_scene_setup = make_scene<KelmoSceneSetup>();
const Scene kelmo_scene_setup_theme = make_scene<KelmoSceneSetupTheme>();
const Scene kelmo_scene_setup_smart_home = make_scene<KelmoSceneSetupSmartHome>();
