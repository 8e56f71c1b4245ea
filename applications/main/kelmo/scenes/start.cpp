/// The start menu, and the two ways from it to the timer scene: the overview of an interval timer,
/// and the detour for a timer that the service wants shown.
#include "applications/main/kelmo/kelmo_i.h"
#include "applications/main/kelmo/widgets/overview_label.h"
#include "applications/services/gui/modules/anim_menu.h"
#include "applications/services/gui/modules/menu.h"

namespace {

enum : uint32_t { kItemStart, kItemSetup, kItemCount };

constexpr uint32_t kOverviewMs = 2250;

class KelmoSceneStart : public KelmoScene {
public:
    explicit KelmoSceneStart(KelmoApp& app) : KelmoScene{app} {
        app.set_front_display_blanking(false);
        app.set_priority(false);

        const GuiLock lock;
        app.show_timer_card(false);
        FlexLayout* front_layout = flex_layout_alloc(front_window(), FlexLayoutTypeRow);
        anim_player_set_source(anim_player_alloc(front_layout), app.global_preset.start_anim_path);
        AnimMenu* front_menu = anim_menu_alloc(front_layout);
        anim_menu_set_source(front_menu, "/ext/apps_assets/shared/animations/start_menu_31x16.anim",
                             kItemCount);
        anim_menu_set_callback(front_menu, deferred([this](uint32_t item) { choose(item); }));

        Menu* back_menu = menu_alloc(back_window());
        menu_add_item(back_menu, "Start", nullptr,
                      "/ext/apps_assets/shared/images/start_11x11.image", kItemStart);
        menu_add_item(back_menu, "Setup", nullptr,
                      "/ext/apps_assets/shared/images/setup_11x11.image", kItemSetup);
        app.start_transition();
    }

    /// Only the mode switch leads out of here.
    bool on_back() override { return true; }

private:
    void choose(uint32_t item) {
        if (item == kItemSetup) {
            app.next_scene(KelmoAppSceneIdSetup, "SETUP");
            return;
        }
        app.show_timer_card(true);
        app.prepare_transition(KelmoTransitionTypeSelect);
        const KelmoTimerPreset preset = app.get_timer_preset();
        app.set_app_config(preset.app_config);
        const bool has_intervals = preset.timer_config.mode == KelmoTimerModeInterval;
        app.next_scene(has_intervals ? KelmoAppSceneIdOverview : KelmoAppSceneIdTimer);
    }
};

class KelmoSceneOverview : public KelmoPhaseScene {
public:
    explicit KelmoSceneOverview(KelmoApp& app) : KelmoPhaseScene{app} {
        const KelmoTimerConfig config = app.get_timer_preset().timer_config;
        if (config.mode != KelmoTimerModeInterval) { // a profile from outside has come between
            app.return_to_start_scene();
            return;
        }
        after(kOverviewMs,
              [&app] { app.enter(KelmoAppSceneIdTimer, KelmoTransitionTypeAutomatic); });
        on_keys({InputKeyOk, InputKeyStart},
                [&app] { app.enter(KelmoAppSceneIdTimer, KelmoTransitionTypeSkip); });

        const GuiLock lock;
        AnimPlayer* background = anim_player_alloc(front_window());
        anim_player_set_source(background, "/ext/apps_assets/kelmo/animations/overview_72x16.anim");
        anim_player_play_once(background);
        overview_label_set_intervals(overview_label_alloc(front_window()),
                                     config.interval.work_time_ms / 60'000,
                                     config.interval.rest_time_ms / 60'000);
        app.start_transition();
    }

    void on_event(uint32_t code) override {
        if (code == KelmoCustomEventReturnToStart) {
            app.return_to_start_scene(KelmoTransitionTypeAutomatic);
        }
    }
};

struct KelmoSceneShowTimer : KelmoScene {
    explicit KelmoSceneShowTimer(KelmoApp& app) : KelmoScene{app} {
        app.prepare_transition(KelmoTransitionTypeAutomatic);
        if (!app.return_to_scene(KelmoAppSceneIdTimer)) {
            app.show_timer_card(true);
            app.replace_scene(KelmoAppSceneIdTimer);
        }
    }
};

} // namespace

const Scene kelmo_scene_start = make_scene<KelmoSceneStart>();
const Scene kelmo_scene_overview = make_scene<KelmoSceneOverview>();
const Scene kelmo_scene_show_timer = make_scene<KelmoSceneShowTimer>();
