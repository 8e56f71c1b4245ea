/// When the timer has run out: the ending of an interval timer, then the finish screen of all.
#include "applications/main/kelmo/kelmo_i.h"
#include "applications/main/kelmo/widgets/prompt_overlay.h"
#include "applications/main/kelmo/widgets/summary_label.h"
#include "applications/main/kelmo/widgets/summary_view.h"

namespace {

// Plays in two parts: the summary over particles, then a closing animation that leads to the
// finish scene. Start skips the rest at any point.
class KelmoSceneEnding : public KelmoPhaseScene {
public:
    explicit KelmoSceneEnding(KelmoApp& app) : KelmoPhaseScene{app} {
        const KelmoTimerConfig config = kelmo_get_run_info(app).config;
        // Checked before anything is built, because the summary needs a count of at least one
        // cycle.
        if (config.mode != KelmoTimerModeInterval || config.interval.cycles_count == 0) {
            kelmo_return_to_start_scene(app); // a snapshot from outside has come between
            return;
        }
        on_keys({InputKeyStart},
                [&app] { kelmo_enter_scene(app, KelmoAppSceneIdFinish, KelmoTransitionTypeSkip); });

        const GuiLock lock;
        anim_player_ = anim_player_alloc(front_window());
        anim_player_set_source(anim_player_,
                               "/ext/apps_assets/kelmo/animations/ending_particles_72x16.anim");
        SummaryView* summary_view = summary_view_alloc(front_window());
        summary_view_set_cycles_count(summary_view, config.interval.cycles_count);
        // The end of the summary sets off the last part, so the length of the first part is not
        // fixed here.
        summary_view_set_completed_callback(summary_view, deferred([this] { play_last_part(); }));
        widget_set_align(summary_view, AlignCenter);
        animate_pos_y(summary_view, -6, 0, 500);
        kelmo_start_transition(app);
    }

private:
    void play_last_part() {
        const GuiLock lock;
        anim_player_set_source(anim_player_,
                               "/ext/apps_assets/kelmo/animations/ending_progress_72x16.anim");
        // The player was created before the summary and so lies behind it. It has to come forward
        // for the last part to cover the summary.
        widget_move_to_foreground(anim_player_);
        anim_player_play_once(anim_player_, deferred([this] {
                                  kelmo_enter_scene(app, KelmoAppSceneIdFinish,
                                                    KelmoTransitionTypeEnding);
                              }));
    }

    // Stays null if the constructor returns early. Only `play_last_part` uses it later, and that
    // is hooked up after the player has been set.
    AnimPlayer* anim_player_ = nullptr;
};

class KelmoSceneFinish : public KelmoPhaseScene {
public:
    explicit KelmoSceneFinish(KelmoApp& app) : KelmoPhaseScene{app} {
        on_keys({InputKeyStart}, [this] { leave(); });
        // `show` gives up the GUI lock when it returns, so it is not held while the sound is
        // started. The transition follows at the end, when the widgets are in place.
        show(kelmo_get_run_info(app).config);
        kelmo_play_sound(app, "/ext/apps_assets/kelmo/sounds/session_completed.snd");
        kelmo_start_transition(app);
    }

private:
    void show(const KelmoTimerConfig& config) {
        const GuiLock lock;
        anim_player_set_source(anim_player_alloc(front_window()),
                               "/ext/apps_assets/kelmo/animations/finished_confetti_72x16.anim");
        SummaryLabel* summary = summary_label_alloc(front_window());
        summary->align(gfx::Align::TopMid, 0, 4);
        PromptOverlay* prompt = prompt_overlay_alloc(front_window());
        prompt_overlay_set_animation_target(prompt, summary);
        // Only an interval timer has cycles to count, so only then does the prompt get a callback
        // that switches the summary between its displays. With other timers the summary is left as
        // it was created.
        if (config.mode == KelmoTimerModeInterval) {
            summary_label_set_cycles_count(summary, config.interval.cycles_count);
            prompt_overlay_set_callback(prompt,
                                        [summary] { summary_label_switch_display(summary); });
        }
    }

    void leave() override {
        // Start, Back and the return event all come through here, so the service is told that the
        // finished timer is done with, whichever way the scene is left. This happens before the
        // start menu is entered.
        kelmo_timer_finalize(app.kelmo_timer.get());
        kelmo_return_to_start_scene(app);
    }
};

} // namespace

const Scene kelmo_scene_ending = make_scene<KelmoSceneEnding>();
const Scene kelmo_scene_finish = make_scene<KelmoSceneFinish>();
