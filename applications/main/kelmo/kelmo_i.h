/// The main app, for its scenes. Only the app's thread; the helpers take the GUI lock themselves.
#pragma once

#include "applications/app_frame/app_frame.h"
#include "applications/main/kelmo/kelmo.h"
#include "applications/main/kelmo/kelmo_theme.h"
#include "applications/services/gui/modules/mirror_card.h"
#include "applications/services/gui/modules/transition_overlay.h"
#include "applications/services/kelmo_timer/kelmo_timer.h"

struct Audio;
struct FrontDisplaySrv;
struct Loader;
struct Updater;

enum KelmoAppRunMode : uint8_t {
    KelmoAppRunModeNormal,
    KelmoAppRunModeTimer, ///< started only to show a timer
};

/// A run is Start, Overview, Timer, [Progress, Next, Timer]..., Ending, Finish. Only an interval
/// timer has Overview and Ending, and only one without autostart has Progress and Next.
enum KelmoAppSceneId : uint32_t {
    KelmoAppSceneIdStart,
    KelmoAppSceneIdOverview,
    KelmoAppSceneIdTimer,
    KelmoAppSceneIdNext,
    KelmoAppSceneIdProgress,
    KelmoAppSceneIdEnding,
    KelmoAppSceneIdFinish,
    KelmoAppSceneIdSetup,
    KelmoAppSceneIdSetupTimer,
    KelmoAppSceneIdSetupTheme,
    KelmoAppSceneIdSetupSmartHome,
    KelmoAppSceneIdShowTimer,
};

extern const Scene kelmo_scene_start, kelmo_scene_overview, kelmo_scene_timer, kelmo_scene_next,
    kelmo_scene_progress, kelmo_scene_ending, kelmo_scene_finish, kelmo_scene_setup,
    kelmo_scene_setup_timer, kelmo_scene_setup_theme, kelmo_scene_setup_smart_home,
    kelmo_scene_show_timer;

/// What the app tells whichever scene is current.
enum KelmoCustomEvent : uint32_t {
    KelmoCustomEventReturnToStart,
    KelmoCustomEventAppConfigChanged,
};

enum KelmoTransitionType : uint8_t {
    KelmoTransitionTypeDefault,
    KelmoTransitionTypeAutomatic,
    KelmoTransitionTypeSkip,
    KelmoTransitionTypeSelect,
    KelmoTransitionTypeWork,
    KelmoTransitionTypeRest,
    KelmoTransitionTypeWorkDone,
    KelmoTransitionTypeRestDone,
    KelmoTransitionTypeEnding,
    KelmoTransitionTypeMax,
};

/// What differs between the two positions of the mode switch.
struct KelmoAppGlobalPreset {
    const char* header_img_path;
    const char* start_anim_path;
    KelmoTimerProfileId timer_profile_id;
};

struct KelmoApp : App {
    explicit KelmoApp(std::string_view argument);
    ~KelmoApp() override;

    const KelmoAppRunMode run_mode;
    const KelmoAppGlobalPreset& global_preset;
    const vesk::Record<KelmoTimer> kelmo_timer{RECORD_KELMO_TIMER};
    const vesk::Record<Updater> updater{"updater"};
    const vesk::Record<FrontDisplaySrv> front_display{"front_display"};
    const vesk::Record<Audio> audio{"audio"};
    const vesk::Record<Loader> loader{"loader"};
    WidgetPtr<TransitionOverlay> transition_overlay;
    WidgetPtr<MirrorCard> timer_card;
    KelmoAppConfig config;
    KelmoTheme theme;
    uint32_t setup_menu_idx = 0;
    bool show_timer_requested = false; ///< by the timer service; until the timer scene is left
    bool is_exiting = false;
};

/// Freezes the front display; the next scene uncovers itself with `kelmo_start_transition`.
void kelmo_prepare_transition(KelmoApp& app, KelmoTransitionType type);
void kelmo_start_transition(KelmoApp& app);
void kelmo_enter_scene(KelmoApp& app, KelmoAppSceneId scene, KelmoTransitionType transition);
/// Ends the app when it has no start menu.
void kelmo_return_to_start_scene(KelmoApp& app,
                                 KelmoTransitionType transition = KelmoTransitionTypeDefault);
void kelmo_exit(KelmoApp& app);

/// Swaps the back display's menu header for the timer card, or back.
void kelmo_show_timer_card(KelmoApp& app, bool show);
/// An active timer keeps the screen against drawing requests from outside.
void kelmo_set_priority(KelmoApp& app, bool is_active);
/// Blanks only if the config asks for the work phase alone to be shown.
void kelmo_set_front_display_blanking(KelmoApp& app, bool is_blanked);
void kelmo_play_sound(KelmoApp& app, const char* path);

void kelmo_set_app_config(KelmoApp& app, const KelmoAppConfig& config);
KelmoTimerPreset kelmo_get_timer_preset(const KelmoApp& app);
void kelmo_set_timer_preset(KelmoApp& app, const KelmoTimerPreset& preset);
KelmoTimerRunInfo kelmo_get_run_info(const KelmoApp& app);

using KelmoScene = AppScene<KelmoApp>;

/// A scene between or after intervals: Back and the end of the timer both lead to the start menu.
class KelmoPhaseScene : public KelmoScene {
public:
    using KelmoScene::KelmoScene;

    void on_event(uint32_t code) override {
        if (code == KelmoCustomEventReturnToStart) leave();
    }

    bool on_back() override {
        leave();
        return true;
    }

protected:
    virtual void leave() { kelmo_return_to_start_scene(app); }
};
