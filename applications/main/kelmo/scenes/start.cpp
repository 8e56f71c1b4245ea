/// The start menu, and the two ways from it to the timer scene: the overview of an interval timer,
/// and the detour for a timer that the service wants shown.
#include "applications/main/kelmo/kelmo_i.h"
#include "applications/main/kelmo/widgets/overview_label.h"
#include "applications/services/gui/modules/anim_menu.h"
#include "applications/services/gui/modules/menu.h"

namespace {

// The values double as item numbers in both menus, and `kItemCount` tells the animated one how
// many items it has.
enum : uint32_t { kItemStart, kItemSetup, kItemCount };

// As long as the label's two pulses: REST starts after 1000 ms and takes 250 to light up, 750 to
// stay and 250 to fade, which ends at 2250.
constexpr uint32_t kOverviewMs = 2250;

class KelmoSceneStart : public KelmoScene {
public:
    explicit KelmoSceneStart(KelmoApp& app) : KelmoScene{app} {
        // Undoes what a timer scene may have left set: both blanking and priority belong to a
        // timer that is running.
        kelmo_set_front_display_blanking(app, false);
        kelmo_set_priority(app, false);

        const GuiLock lock;
        kelmo_show_timer_card(app, false);
        FlexLayout* front_layout = flex_layout_alloc(front_window(), FlexLayoutTypeRow);
        anim_player_set_source(anim_player_alloc(front_layout), app.global_preset.start_anim_path);
        AnimMenu* front_menu = anim_menu_alloc(front_layout);
        anim_menu_set_source(front_menu, "/ext/apps_assets/shared/animations/start_menu_31x16.anim",
                             kItemCount);
        // Only the front menu reports a choice; the back one just lists the same two items.
        anim_menu_set_callback(front_menu, deferred([this](uint32_t item) { choose(item); }));

        Menu* back_menu = menu_alloc(back_window());
        menu_add_item(back_menu, "Start", nullptr,
                      "/ext/apps_assets/shared/images/start_11x11.image", kItemStart);
        menu_add_item(back_menu, "Setup", nullptr,
                      "/ext/apps_assets/shared/images/setup_11x11.image", kItemSetup);
        // Called once both displays are built, as in the other scenes that take part in a
        // transition.
        kelmo_start_transition(app);
    }

    /// Only the mode switch leads out of here.
    bool on_back() override { return true; }

private:
    // Setup opens directly. Start first brings back the card that the constructor hid and prepares
    // the transition, which the next scene then starts.
    void choose(uint32_t item) {
        if (item == kItemSetup) {
            app.next_scene(KelmoAppSceneIdSetup, "SETUP");
            return;
        }
        kelmo_show_timer_card(app, true);
        kelmo_prepare_transition(app, KelmoTransitionTypeSelect);
        // Read at the moment of the choice, so changes made in the setup pages since this scene
        // was built are included.
        const KelmoTimerPreset preset = kelmo_get_timer_preset(app);
        kelmo_set_app_config(app, preset.app_config);
        const bool has_intervals = preset.timer_config.mode == KelmoTimerModeInterval;
        // Only an interval timer has work and rest times to present; the other modes go straight
        // to the timer.
        app.next_scene(has_intervals ? KelmoAppSceneIdOverview : KelmoAppSceneIdTimer);
    }
};

// Presents the work and rest times briefly, then enters the timer scene, either when the time is
// up or as soon as a key is pressed.
class KelmoSceneOverview : public KelmoPhaseScene {
public:
    explicit KelmoSceneOverview(KelmoApp& app) : KelmoPhaseScene{app} {
        const KelmoTimerConfig config = kelmo_get_timer_preset(app).timer_config;
        if (config.mode != KelmoTimerModeInterval) { // a profile from outside has come between
            kelmo_return_to_start_scene(app);
            // Returning here means no timeout or key handler is set up that could still lead to
            // the timer scene.
            return;
        }
        after(kOverviewMs, [&app] {
            kelmo_enter_scene(app, KelmoAppSceneIdTimer, KelmoTransitionTypeAutomatic);
        });
        on_keys({InputKeyOk, InputKeyStart},
                [&app] { kelmo_enter_scene(app, KelmoAppSceneIdTimer, KelmoTransitionTypeSkip); });

        const GuiLock lock;
        AnimPlayer* background = anim_player_alloc(front_window());
        anim_player_set_source(background, "/ext/apps_assets/kelmo/animations/overview_72x16.anim");
        anim_player_play_once(background);
        // The label takes whole minutes: 1'500'000 ms of work is passed as 25.
        overview_label_set_intervals(overview_label_alloc(front_window()),
                                     config.interval.work_time_ms / 60'000,
                                     config.interval.rest_time_ms / 60'000);
        kelmo_start_transition(app);
    }

    void on_event(uint32_t code) override {
        if (code == KelmoCustomEventReturnToStart) {
            kelmo_return_to_start_scene(app, KelmoTransitionTypeAutomatic);
        }
    }
};

// Builds no screen. The constructor itself sends the app on to the timer scene.
struct KelmoSceneShowTimer : KelmoScene {
    explicit KelmoSceneShowTimer(KelmoApp& app) : KelmoScene{app} {
        kelmo_prepare_transition(app, KelmoTransitionTypeAutomatic);
        // Goes back to a timer scene that is already there. If that fails, this scene is replaced
        // instead of covered, so Back from the timer does not lead into the detour.
        if (!app.return_to_scene(KelmoAppSceneIdTimer)) {
            kelmo_show_timer_card(app, true);
            app.replace_scene(KelmoAppSceneIdTimer);
        }
    }
};

} // namespace

const Scene kelmo_scene_start = make_scene<KelmoSceneStart>();
const Scene kelmo_scene_overview = make_scene<KelmoSceneOverview>();
const Scene kelmo_scene_show_timer = make_scene<KelmoSceneShowTimer>();
