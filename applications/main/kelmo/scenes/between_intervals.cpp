/// While an interval waits to be started: how far the timer has come, then the prompt to go on.
#include "applications/main/kelmo/kelmo_i.h"
#include "applications/main/kelmo/widgets/progress_counter.h"
#include "applications/main/kelmo/widgets/progress_view.h"
#include "applications/main/kelmo/widgets/prompt_overlay.h"

namespace {

constexpr uint32_t kProgressMs = 2000;
constexpr int32_t kTextY = 3;

// What differs between the prompts for work and for rest, including the transition that plays when
// the interval is started.
struct KelmoSceneNextPreset {
    const char* arrow_anim_path;
    const char* label_text;
    gfx::Rgb label_color;
    KelmoTransitionType transition;
};

constexpr KelmoSceneNextPreset kNextWork{"/ext/apps_assets/kelmo/animations/arrow_red_5x5.anim",
                                         "KELMO", gfx::rgb(0xFF3C4A), KelmoTransitionTypeWork};
constexpr KelmoSceneNextPreset kNextRest{"/ext/apps_assets/kelmo/animations/arrow_green_5x5.anim",
                                         "REST", gfx::rgb(0x0AE974), KelmoTransitionTypeRest};

/// False when the timer has been stopped or replaced from outside since the interval ended.
bool is_between_intervals(const KelmoTimerRunInfo& info) {
    // By now the index and the state belong to the interval that waits, not to the one that ended.
    // Index 0 has nothing before it, and refusing it also keeps the `- 1` in `add_progress_view`
    // from wrapping round.
    return info.config.mode == KelmoTimerModeInterval && info.state != KelmoTimerStateIdle &&
           info.current_interval_idx > 0;
}

ProgressView* add_progress_view(Widget* parent, const KelmoTimerRunInfo& info, bool wait_next) {
    ProgressView* view = progress_view_alloc(parent);
    widget_set_align(view, AlignBottomMid);
    // A snapshot from outside can bring any count, so it is limited to what the view is given at
    // most.
    const uint32_t cycles =
        std::clamp<uint32_t>(info.config.interval.cycles_count, 1, kKelmoTimerCyclesMax);
    progress_view_set_progress(view, info.current_interval_idx - 1, cycles, wait_next);
    return view;
}

struct KelmoSceneProgress : KelmoPhaseScene {
    explicit KelmoSceneProgress(KelmoApp& app) : KelmoPhaseScene{app} {
        const KelmoTimerRunInfo info = kelmo_get_run_info(app);
        if (!is_between_intervals(info)) {
            kelmo_return_to_start_scene(app);
            return;
        }
        // The scene moves on by itself after two seconds or earlier with Start. Both lead to the
        // prompt and differ only in the transition.
        after(kProgressMs, [&app] {
            kelmo_enter_scene(app, KelmoAppSceneIdNext, KelmoTransitionTypeAutomatic);
        });
        on_keys({InputKeyStart},
                [&app] { kelmo_enter_scene(app, KelmoAppSceneIdNext, KelmoTransitionTypeSkip); });

        // It counts intervals of the kind that has ended, and there is one rest fewer than cycles.
        const uint32_t done = (info.current_interval_idx + 1) / 2;
        const uint32_t cycles = info.config.interval.cycles_count;
        // With three cycles, index 1 waits as rest after the first work: 1 of 3. Index 2 waits as
        // work after the first rest: 1 of 2.
        const uint32_t total = info.state == KelmoTimerStateRest ? cycles : cycles - 1;

        const GuiLock lock;
        ProgressCounter* counter = progress_counter_alloc(front_window());
        counter->align(gfx::Align::TopMid, 0, kTextY);
        progress_counter_set_values(counter, done, total);
        animate_pos_y(add_progress_view(front_window(), info, false), -6, 0, 300);
        // Comes last, so that the widgets are complete when the overlay uncovers them. It takes
        // the GUI lock a second time, so the lock has to allow nesting.
        kelmo_start_transition(app);
    }
};

class KelmoSceneNext : public KelmoPhaseScene {
public:
    explicit KelmoSceneNext(KelmoApp& app) : KelmoPhaseScene{app} {
        const KelmoTimerRunInfo info = kelmo_get_run_info(app);
        if (!is_between_intervals(info)) {
            kelmo_return_to_start_scene(app);
            return;
        }
        // The state already names the interval to come, so Work asks for "KELMO". Both presets are
        // static, so the key handler may keep a reference to one after the constructor has
        // returned.
        const KelmoSceneNextPreset& preset =
            info.state == KelmoTimerStateWork ? kNextWork : kNextRest;
        // Entering the timer scene starts the interval.
        on_keys({InputKeyStart}, [&app, &preset] {
            // Freezes the display before the scene changes. The app then goes back to the timer
            // scene it came from instead of entering another one.
            kelmo_prepare_transition(app, preset.transition);
            app.return_to_scene(KelmoAppSceneIdTimer);
        });

        const GuiLock lock;
        // Made first because the prompt needs it as the target of its animation.
        Widget* invitation = add_invitation(preset);
        add_progress_view(front_window(), info, true);
        prompt_overlay_set_animation_target(prompt_overlay_alloc(front_window()), invitation);
        kelmo_start_transition(app);
    }

private:
    Widget* add_invitation(const KelmoSceneNextPreset& preset) {
        FlexBox* row = flex_box_alloc(front_window());
        flex_box_set_align(row, FlexBoxAlignStart, FlexBoxAlignCenter);
        flex_box_set_spacing(row, 2);
        row->align(gfx::Align::TopMid, 0, kTextY);
        create_white_text(row, "Start");
        anim_player_set_source(anim_player_alloc(row), preset.arrow_anim_path);
        create_text(row, preset.label_text)->set(gfx::prop::text_color, preset.label_color);
        return row;
    }

    void leave() override {
        // The waiting interval still counts as an active timer in the service, so it is stopped
        // before the start menu comes up.
        kelmo_timer_stop(app.kelmo_timer.get());
        kelmo_return_to_start_scene(app);
    }
};

} // namespace

// The `extern` declarations in the header give these constants external linkage; a `const` at
// namespace scope would otherwise be visible in this file only.
const Scene kelmo_scene_progress = make_scene<KelmoSceneProgress>();
const Scene kelmo_scene_next = make_scene<KelmoSceneNext>();
