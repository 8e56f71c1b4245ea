/*
 * Runs a single scene with a slider on each display that reads and sets the audio volume. A step
 * on the front slider goes through the model to the audio service and plays a sound. A change
 * announced by the service comes back through the model and moves both sliders. The scene
 * remembers the value last sent or shown, and comparing with it keeps the two directions from
 * feeding each other.
 */
#include "applications/settings/sound_settings/sound_settings.h"

#include "applications/settings/settings_frame/settings_frame.h"
#include "applications/settings/sound_settings/slider_view.h"
#include "applications/settings/sound_settings/volume_model.h"

#define IMAGES "/ext/apps_assets/sound_settings/images/"

namespace {

constexpr char kChangeSound[] = "/ext/apps_assets/shared/sounds/volume_change.snd";

struct LevelIcon {
    int32_t level;
    const char* front;
    const char* back;
};

// Highest level first, because the slider shows the first image whose level is reached: 100 gets
// the first row, 5 to 95 the second and 0 the last. With the 0 row on top, it would match every
// volume.
constexpr LevelIcon kLevelIcons[] = {
    {100, IMAGES "speaker_front_100_8x8.image", IMAGES "speaker_back_100_11x11.image"},
    {1, IMAGES "speaker_front_50_8x8.image", IMAGES "speaker_back_50_11x11.image"},
    {0, IMAGES "speaker_front_mute_8x8.image", IMAGES "speaker_back_mute_11x11.image"},
};

struct SoundSettings : SettingsFrame {
    static constexpr char kAppId[] = "sound_settings";
    static SettingsAppDescriptor describe() {
        return settings_row(
            "Sound", {IMAGES "speaker_front_8x8.image", IMAGES "speaker_back_100_11x11.image"},
            volume_model_format({}));
    }

    SoundSettings();

    VolumeModel model;
};

class SettingsSceneSound : public AppScene<SoundSettings> {
public:
    explicit SettingsSceneSound(SoundSettings& app) : AppScene{app} {
        on_keys({InputKeyOk, InputKeyStart}, [this] { go_back(); });
        // The model calls back on the audio thread, while on_volume_changed asks that same service
        // for the volume and waits for the answer, so the call is deferred.
        volume_model_set_callback(app.model, deferred([this] { on_volume_changed(); }));
        // Read before the lock is taken, since the getter waits for the audio service and would
        // hold up the GUI meanwhile.
        volume_ = volume_model_get(app.model);

        const GuiLock lock;
        sliders_ = on_both(slider_view_alloc);
        sliders_.each(slider_view_set_range, 0, 100);
        sliders_.each(slider_view_set_step, kVolumeStep);
        sliders_.each(slider_view_set_value, volume_);
        sliders_.each(slider_view_set_suffix, "%");
        for (const LevelIcon& icon : kLevelIcons) {
            slider_view_add_level_image(sliders_.front, icon.level, icon.front);
            slider_view_add_level_image(sliders_.back, icon.level, icon.back);
        }
        slider_view_set_bar_gradient(sliders_.front, gfx::rgb(0x104224), gfx::rgb(0x16A34A));
        slider_view_set_callback(sliders_.front,
                                 deferred([this](int32_t value) { on_slider_moved(value); }));
    }

private:
    void on_slider_moved(int32_t value) {
        // Stored before the model is told, so the service's announcement of this value finds
        // nothing to change. The slider's range of 0 to 100 fits the narrower type.
        volume_ = static_cast<uint8_t>(value);
        volume_model_set(app.model, volume_);
        audio_play_file(app.model.audio.get(), kChangeSound);
    }

    // The app's own changes come back here too, and must not pull back a slider that has moved on.
    void on_volume_changed() {
        if (const uint8_t volume = volume_model_get(app.model); volume != volume_) {
            volume_ = volume;
            sliders_.each(slider_view_set_value, volume);
        }
    }

    uint8_t volume_ = 0;
    Both<SliderView> sliders_;
};

constexpr Scene sound_scene_main = make_scene<SettingsSceneSound>();
constexpr SceneArray sound_settings_scenes[] = {&sound_scene_main};

SoundSettings::SoundSettings() : SettingsFrame{sound_settings_scenes, "SOUND", "SETTINGS"} {
    next_scene(0);
}

} // namespace

int32_t sound_settings_entry(void* argument) {
    return settings_entry<SoundSettings>(argument);
}
