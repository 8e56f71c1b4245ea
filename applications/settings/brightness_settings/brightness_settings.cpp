#include "applications/settings/brightness_settings/brightness_settings.h"

#include "applications/settings/brightness_settings/brightness_model.h"
#include "applications/settings/settings_frame/light_signal.h"
#include "applications/settings/settings_frame/settings_frame.h"

namespace {

constexpr StatusIcon kSunIcon{"/ext/apps_assets/brightness_settings/images/sun_front_8x8.image",
                              "/ext/apps_assets/brightness_settings/images/sun_back_11x11.image"};

struct BrightnessSettings : SettingsFrame {
    static constexpr char kAppId[] = "brightness_settings";
    static SettingsAppDescriptor describe() {
        return settings_row("Brightness", kSunIcon, brightness_model_format({}));
    }

    BrightnessSettings();

    BrightnessModel model;
};

class SettingsSceneBrightness : public AppScene<BrightnessSettings> {
public:
    explicit SettingsSceneBrightness(BrightnessSettings& app) : AppScene{app} {
        brightness_model_set_callback(app.model,
                                      deferred([this](BrightnessMode mode, uint8_t level) {
                                          brightness_changed_callback({mode, level});
                                      }));

        const GuiLock lock;
        mode_item_ =
            list_.add_selector("Mode", {"Manual", "Auto"}, shown_.mode, [this](int32_t mode) {
                choose({static_cast<BrightnessMode>(mode), shown_.level});
            });
        level_item_ =
            list_.add_spinbox("Level", "%", {0, 100, 5}, shown_.level, [this](int32_t level) {
                choose({BrightnessModeManual, static_cast<uint8_t>(level)});
            });
        apply_filter();
    }

private:
    struct Choice {
        BrightnessMode mode;
        uint8_t level; ///< The manual setting, also in automatic mode.

        bool operator==(const Choice&) const = default;
    };

    void choose(Choice choice) {
        shown_ = choice;
        apply_filter();
        unconfirmed_.push_back(choice);
        if (choice.mode == BrightnessModeAuto) {
            brightness_model_set_auto_mode(app.model);
        } else {
            brightness_model_set(app.model, choice.level);
        }
    }

    /// The owner's own choices come back here, each after its save. A list that has been turned on
    /// meanwhile must not be pulled back, and what is announced before the last of them is stale.
    void brightness_changed_callback(Choice choice) {
        if (!unconfirmed_.empty()) {
            const Choice& oldest = unconfirmed_.front();
            if (oldest == choice ||
                (oldest.mode == BrightnessModeAuto && choice.mode == oldest.mode)) {
                unconfirmed_.pop_front();
            }
        }
        if (unconfirmed_.empty() && choice != shown_) show(choice);
    }

    void show(Choice choice) {
        shown_ = choice;

        const GuiLock lock;
        mode_item_.each(var_item_set_value, choice.mode);
        level_item_.each(var_item_set_value, choice.level);
        if (choice.mode == BrightnessModeAuto) {
            move_to_mode_item(list_.front, mode_item_.front);
            move_to_mode_item(list_.back, mode_item_.back);
        }
        apply_filter();
    }

    /// The level is about to vanish, perhaps from under the owner's hand.
    static void move_to_mode_item(VarItemList* list, VarItem* mode_item) {
        if (var_item_list_exit_edit_mode(list, false)) {
            var_item_list_enter_edit_mode(list, mode_item);
        } else {
            var_item_focus(mode_item);
        }
    }

    void apply_filter() {
        level_item_.each(widget_set_visible, shown_.mode == BrightnessModeManual);
    }

    /// So that the brightness of the lights can be judged too.
    LightSignal lights_{StatusLightsPresetStaticColor, kLightWhite};
    Choice shown_{brightness_model_get_mode(app.model), brightness_model_get(app.model)};
    std::list<Choice> unconfirmed_;
    SettingsList list_{*this};
    Both<VarItem> mode_item_;
    Both<VarItem> level_item_;
};

constexpr Scene brightness_scene_main = make_scene<SettingsSceneBrightness>();
constexpr SceneArray brightness_settings_scenes[] = {&brightness_scene_main};

BrightnessSettings::BrightnessSettings()
    : SettingsFrame{brightness_settings_scenes, "BRIGHTNESS", "SETTINGS"} {
    next_scene(0);
}

} // namespace

int32_t brightness_settings_entry(void* argument) {
    return settings_entry<BrightnessSettings>(argument);
}
