/*
 * Builds the Kelmo app with its scenes, its preset and the widgets that outlast a scene, and
 * offers the functions that steer it. Those taking a reference act at once. Those taking a pointer
 * check it and hand the work to the app through post() or a custom event. kelmo_app() creates the
 * app, publishes it as a record and runs its loop.
 */
#include "applications/main/kelmo/kelmo_i.h"
#include "applications/services/audio/audio.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/loader/loader.h"

namespace {

constexpr char TAG[] = "Kelmo";

constexpr size_t kActivePriority = 101;
constexpr size_t kIdlePriority = 9;

constexpr SceneArray kScenes[] = {
    &kelmo_scene_start,
    &kelmo_scene_overview,
    &kelmo_scene_timer,
    &kelmo_scene_next,
    &kelmo_scene_progress,
    &kelmo_scene_ending,
    &kelmo_scene_finish,
    &kelmo_scene_setup,
    &kelmo_scene_setup_timer,
    &kelmo_scene_setup_theme,
    &kelmo_scene_setup_smart_home,
    &kelmo_scene_show_timer,
};

enum KelmoAppPresetId : uint8_t { KelmoAppPresetIdKelmo, KelmoAppPresetIdCustom };

// Indexed by KelmoAppPresetId, so the rows must keep the order of that enum.
constexpr KelmoAppGlobalPreset kGlobalPresets[] = {
    {"/ext/apps_assets/kelmo/images/header_kelmo_41x16.image",
     "/ext/apps_assets/kelmo/animations/start_logo_kelmo_41x16.anim", KelmoTimerProfileIdKelmo},
    {"/ext/apps_assets/kelmo/images/header_custom_41x16.image",
     "/ext/apps_assets/kelmo/animations/start_logo_custom_41x16.anim", KelmoTimerProfileIdCustom},
};

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

} // namespace

// The argument is searched for words, not parsed: "custom timer" selects both the custom preset
// and timer mode, and an empty one gives the Kelmo preset in normal mode.
KelmoApp::KelmoApp(std::string_view argument)
    : App{kScenes}, run_mode{contains(argument, "timer") ? KelmoAppRunModeTimer
                                                         : KelmoAppRunModeNormal},
      global_preset{kGlobalPresets[contains(argument, "custom") ? KelmoAppPresetIdCustom
                                                                : KelmoAppPresetIdKelmo]} {
    const GuiLock lock;
    transition_overlay.reset(transition_overlay_alloc(root(GuiDisplayIdFront)));
    transition_overlay_set_pressed_widget(transition_overlay.get(), front_scene_window());

    flex_layout_set_spacing(back_container(), 2);
    nav_bar_set_header_image(nav_bar(), global_preset.header_img_path);
    widget_set_height(nav_bar(), 20);
    widget_set_padding(nav_bar(), 2, 2, 0, 0);

    timer_card.reset(mirror_card_alloc(root(GuiDisplayIdBack)));
    mirror_card_set_header_text(timer_card.get(), "ACTIVE");
    mirror_card_set_footer_secondary_text(timer_card.get(), "LEFT");
    widget_set_align(timer_card.get(), AlignCenter);
    widget_set_margin(timer_card.get(), 0, 0, 2, 2);
    widget_set_visible(timer_card.get(), false);
}

KelmoApp::~KelmoApp() {
    kelmo_timer_stop(kelmo_timer.get());
    // Blanking is a state of the display service, so it is lifted here and does not outlast the
    // app. Passing false does so whatever the config says.
    kelmo_set_front_display_blanking(*this, false);
}

void kelmo_enter_scene(KelmoApp& app, KelmoAppSceneId scene, KelmoTransitionType transition) {
    kelmo_prepare_transition(app, transition);
    app.next_scene(scene);
}

void kelmo_return_to_start_scene(KelmoApp& app, KelmoTransitionType transition) {
    kelmo_prepare_transition(app, transition);
    // In timer mode kelmo_app() enters no start scene, so there may be none to return to; the app
    // then ends.
    if (!app.return_to_scene(KelmoAppSceneIdStart)) kelmo_exit(app);
}

void kelmo_exit(KelmoApp& app) {
    // Set before stop(), so that calls still in the queue can see it, as the one from
    // kelmo_show_timer() does.
    app.is_exiting = true;
    app.stop();
}

// The card and the navigation bar take turns. Header and footer are switched off either way, so a
// caller who wants them has to turn them on after this call.
void kelmo_show_timer_card(KelmoApp& app, bool show) {
    const GuiLock lock;
    nav_bar_set_visible(app.nav_bar(), !show);
    widget_set_visible(app.timer_card.get(), show);
    mirror_card_set_show_header(app.timer_card.get(), false);
    mirror_card_set_show_footer(app.timer_card.get(), false);
}

void kelmo_set_priority(KelmoApp& app, bool is_active) {
    loader_set_priority(app.loader.get(), is_active ? kActivePriority : kIdlePriority);
}

// A request to blank counts only while the config allows it. The config is read at the time of the
// call, so a change of config has no effect on the display until the next one.
void kelmo_set_front_display_blanking(KelmoApp& app, bool is_blanked) {
    front_display_set_blanked(app.front_display.get(),
                              is_blanked && app.config.is_show_work_only_enabled);
}

void kelmo_play_sound(KelmoApp& app, const char* path) {
    audio_play_file(app.audio.get(), path);
}

// Config and theme are both in place before the event goes out, so whoever handles it finds the
// new pair. An unknown theme name does not reject the config: it logs a warning and the default
// theme is used.
void kelmo_set_app_config(KelmoApp& app, const KelmoAppConfig& config) {
    app.config = config;
    const std::optional<KelmoTheme> named = kelmo_theme_read(config.theme_name);
    if (!named) VESK_LOG_W(TAG, "Setting default theme");
    app.theme = named.value_or(KelmoTheme{});
    app.send_custom_event(KelmoCustomEventAppConfigChanged);
}

// Reading and writing both go to the timer profile of the preset chosen at launch, so the two
// presets keep separate timer settings.
KelmoTimerPreset kelmo_get_timer_preset(const KelmoApp& app) {
    KelmoTimerPreset preset;
    kelmo_timer_get_preset(app.kelmo_timer.get(), app.global_preset.timer_profile_id, &preset);
    return preset;
}

void kelmo_set_timer_preset(KelmoApp& app, const KelmoTimerPreset& preset) {
    kelmo_timer_set_preset(app.kelmo_timer.get(), app.global_preset.timer_profile_id, &preset);
}

KelmoTimerRunInfo kelmo_get_run_info(const KelmoApp& app) {
    KelmoTimerRunInfo info;
    kelmo_timer_get_run_info(app.kelmo_timer.get(), &info);
    return info;
}

void kelmo_set_config(KelmoApp* app, const KelmoAppConfig* config) {
    vesk_check(app && config);
    // The config is copied now, since the caller's own may be gone when the posted call runs.
    app->post([app, copy = *config] { kelmo_set_app_config(*app, copy); });
}

void kelmo_show_timer(KelmoApp* app, std::function<void()> on_shown) {
    vesk_check(app);
    app->post([app, on_shown] {
        // If the timer is already on screen, nothing changes and only on_shown remains to be run.
        if (app->current_scene_id() != KelmoAppSceneIdTimer) {
            app->show_timer_requested = true;
            app->next_scene(KelmoAppSceneIdShowTimer);
        }
        // Behind the change of scene, and behind the news of a new config.
        app->post([app, on_shown] {
            // Once the app is exiting, on_shown is dropped without a call, so a caller must not
            // count on it.
            if (!app->is_exiting) on_shown();
        });
    });
}

// Timer mode ends the app, while normal mode only sends an event that asks for the start scene.
void kelmo_request_exit(KelmoApp* app) {
    vesk_check(app);
    if (app->run_mode == KelmoAppRunModeTimer) {
        app->post([app] { kelmo_exit(*app); });
    } else {
        app->send_custom_event(KelmoCustomEventReturnToStart);
    }
}

int32_t kelmo_app(void* argument) {
    // A null argument becomes an empty string, because a string_view must not be built from a null
    // pointer.
    const auto app = std::make_unique<KelmoApp>(argument ? static_cast<const char*>(argument) : "");
    if (app->run_mode == KelmoAppRunModeNormal) app->next_scene(KelmoAppSceneIdStart);
    vesk_record_create(RECORD_KELMO_APP, app.get());
    // Declared after `app` and so destroyed before it: the record is withdrawn while the object it
    // points to still exists.
    const vesk::Finally withdraw{[] { vesk_record_destroy(RECORD_KELMO_APP); }};
    return app->run();
}
