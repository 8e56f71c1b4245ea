/// The running timer. The scene keeps no time of its own: keys become commands to the service, and
/// the service's events build the screen.
#include "applications/main/kelmo/kelmo_i.h"
#include "applications/main/kelmo/widgets/pause_overlay.h"
#include "applications/main/kelmo/widgets/timer_indicator.h"
#include "applications/main/kelmo/widgets/timer_label.h"
#include "applications/services/updater/updater.h"

#include <cinttypes>

namespace {

constexpr char kMaskPath[] = "/ext/apps_assets/kelmo/images/indicator_mask_41x16.image";

// Work progresses horizontally and rest vertically, both through the same mask.
constexpr TimerIndicatorPreset kWorkIndicator{
    {"/ext/apps_assets/kelmo/animations/particles_kelmo_41x16.anim"},
    {"/ext/apps_assets/kelmo/animations/progress_kelmo_41x16.anim", kMaskPath,
     TimerIndicatorProgressDirectionHorizontal, -38, 0},
    {"/ext/apps_assets/kelmo/images/indicator_kelmo_41x16.image"}};
constexpr TimerIndicatorPreset kRestIndicator{
    {"/ext/apps_assets/kelmo/animations/particles_rest_41x16.anim"},
    {"/ext/apps_assets/kelmo/animations/progress_rest_41x22.anim", kMaskPath,
     TimerIndicatorProgressDirectionVertical, -6, 16},
    {"/ext/apps_assets/kelmo/images/indicator_rest_41x16.image"}};

constexpr TimerLabelPreset kWorkLabel{gfx::rgb(0xFF6077), gfx::rgb(0x8B2939)};
constexpr TimerLabelPreset kRestLabel{gfx::rgb(0x3EC287), gfx::rgb(0x1D6344)};

/// For an open-ended status that becomes a countdown.
constexpr TimerIndicatorTransition kModeTransition{
    "/ext/apps_assets/kelmo/animations/indicator_kelmo_transition_72x16.anim", 666};

constexpr int32_t kTimeStepMinutes = 5;
constexpr uint32_t kLastSeconds = 3;
// Longer than the last three seconds, so a label brought up for the final countdown stays until
// zero.
constexpr uint32_t kLabelShownMs = 5000;
constexpr uint32_t kLabelHiddenMs = 15'000;
/// Enough for a frame to be drawn.
constexpr uint32_t kRedrawMs = 100;

// Hours appear only when needed: 125 s gives "02:05" and 3725 s gives "1:02:05". The `% 60` on the
// minutes matters only in the long form.
std::string format_time(uint32_t time_s) {
    const std::string short_form =
        vesk::format("%02" PRIu32 ":%02" PRIu32, time_s / 60 % 60, time_s % 60);
    return time_s < 3600 ? short_form : vesk::format("%" PRIu32 ":", time_s / 3600) + short_form;
}

// Mode, state and pause arrive as separate events that build on each other: `update_mode()` notes
// a change to a countdown, `update_state()` chooses the look by it, and `update_pause_view()` ends
// it. Sending a command changes none of these members; only the event that follows does.
class KelmoSceneTimer : public KelmoScene {
public:
    explicit KelmoSceneTimer(KelmoApp& app);
    ~KelmoSceneTimer() override;

    void on_event(uint32_t code) override;
    bool on_back() override;

private:
    void on_timer_event(const KelmoTimerEvent& event);
    void update_time(KelmoTimerEventTick tick);
    void update_mode(KelmoTimerMode mode);
    void update_state(KelmoTimerState state);
    void update_pause(bool is_paused);
    void update_pause_view();
    void update_activity();
    void on_interval_ended(bool is_forced);
    TimerIndicatorPreset indicator_preset() const;

    void skip();
    void add_time(int32_t minutes);

    /// A custom theme fills the display, so during work the time shows over it only now and then.
    bool has_label_tweaks() const { return !theme_.is_default() && state_ == KelmoTimerStateWork; }
    void show_label_for_a_while();
    void hide_label_for_a_while(bool enable_animation = true);
    void alternate_label();

    // Held for the life of the scene.
    const AutoupdatePause autoupdate_pause_{app.updater.get()};
    KelmoTimer* const timer_ = app.kelmo_timer.get();
    // A copy, replaced when the app's config changes. The indicator takes it up at the next state
    // event.
    KelmoTheme theme_ = app.theme;
    KelmoTimerMode mode_ = KelmoTimerModeMax;
    KelmoTimerState state_ = KelmoTimerStateIdle;
    bool is_paused_ = false;
    // Set between the switch from the open-ended mode to a countdown and the next
    // `update_pause_view()`, which clears it.
    bool is_mode_transition_ = false;

    // The widgets are created in the constructor's body, before the subscription that can lead to
    // their use.
    TimerIndicator* indicator_;
    TimerLabel* label_;
    PauseOverlay* pause_overlay_;
    // One timer drives both halves of the cycle: showing the label starts it for 5 s, hiding it
    // for 15 s.
    vesk::LoopTimer show_label_timer_{app.loop(), VeskEventLoopTimerTypeOnce,
                                      [this] { alternate_label(); }};
    vesk::LoopTimer pause_view_timer_{app.loop(), VeskEventLoopTimerTypeOnce,
                                      [this] { update_pause_view(); }};
    // Declared last and so destroyed first: the events end before the timers and the state their
    // handlers use are gone.
    vesk::Subscription timer_sub_;
};

KelmoSceneTimer::KelmoSceneTimer(KelmoApp& app) : KelmoScene{app} {
    on_keys({InputKeyUp}, [this] { add_time(kTimeStepMinutes); });
    on_keys({InputKeyDown}, [this] { add_time(-kTimeStepMinutes); });
    on_keys({InputKeyOk}, [this] { skip(); });
    on_keys({InputKeyStart}, [this] { kelmo_timer_toggle(timer_); });
    {
        const GuiLock lock;
        indicator_ = timer_indicator_alloc(front_window());
        label_ = timer_label_alloc(front_window());
        widget_set_align(label_, AlignTopRight);
        // Stays hidden, without animation, until the first state event decides how the label is to
        // appear.
        timer_label_hide(label_, false);
        pause_overlay_ = pause_overlay_alloc(front_window());
        mirror_card_set_show_header(app.timer_card.get(), true);
    }

    // Subscribed before the timer is started, so that the events of the start itself are not
    // missed.
    timer_sub_ = vesk::subscribe<KelmoTimerEvent>(
        kelmo_timer_get_pubsub(timer_),
        deferred([this](const KelmoTimerEvent& event) { on_timer_event(event); }));
    // A timer that the service wants shown is under way already, and starting the profile would
    // replace it.
    if (!app.show_timer_requested) kelmo_timer_start(timer_, app.global_preset.timer_profile_id);
    kelmo_start_transition(app);
}

KelmoSceneTimer::~KelmoSceneTimer() {
    // The request is settled once this scene has been left. Until then the flag keeps the setup
    // pages from saving and this scene from starting the profile.
    app.show_timer_requested = false;
    kelmo_set_priority(app, false);
    kelmo_show_timer_card(app, true);
}

void KelmoSceneTimer::on_event(uint32_t code) {
    if (code == KelmoCustomEventReturnToStart) {
        kelmo_return_to_start_scene(app, KelmoTransitionTypeAutomatic);
    } else if (code == KelmoCustomEventAppConfigChanged) {
        theme_ = app.theme;
    }
}

// Back resumes a paused timer. Only when the timer is not paused does it stop it and return to the
// start menu.
bool KelmoSceneTimer::on_back() {
    if (is_paused_) {
        kelmo_timer_toggle(timer_);
    } else {
        kelmo_timer_stop(timer_);
        kelmo_return_to_start_scene(app);
    }
    return true;
}

// Does nothing outside interval mode or during a pause. The transition is started before the
// service is told, so it is already running when the events of the next interval arrive.
void KelmoSceneTimer::skip() {
    if (mode_ == KelmoTimerModeInterval && !is_paused_) {
        kelmo_prepare_transition(app, KelmoTransitionTypeSkip);
        kelmo_start_transition(app);
        kelmo_timer_skip(timer_);
    }
}

void KelmoSceneTimer::add_time(int32_t minutes) {
    // Otherwise the time could change while the label is hidden behind a custom theme.
    if (has_label_tweaks()) show_label_for_a_while();
    kelmo_timer_add_time(timer_, minutes);
}

void KelmoSceneTimer::on_timer_event(const KelmoTimerEvent& event) {
    switch (event.type) {
    case KelmoTimerEventTypeTick: update_time(event.tick); break;
    case KelmoTimerEventTypeModeChanged: update_mode(event.mode_changed.mode); break;
    case KelmoTimerEventTypeStateChanged: update_state(event.state_changed.state); break;
    case KelmoTimerEventTypeIntervalEnded: on_interval_ended(event.interval_ended.is_forced); break;
    case KelmoTimerEventTypePaused: update_pause(event.paused.is_paused); break;
    default: break;
    }
}

void KelmoSceneTimer::update_time(KelmoTimerEventTick tick) {
    // Binds by position, so it depends on `KelmoTimerEventTick` declaring the elapsed time before
    // the remaining one.
    const auto [elapsed, remaining] = tick;
    // Adding as floats keeps two large values from wrapping around.
    const float total = static_cast<float>(elapsed) + static_cast<float>(remaining);
    {
        const GuiLock lock;
        // With 300 elapsed and 900 remaining the progress is 0.25. A tick with both at zero would
        // divide by zero, hence the check.
        timer_indicator_set_progress(indicator_,
                                     total > 0 ? static_cast<float>(elapsed) / total : 0);
        timer_label_set_time(label_, remaining);
        mirror_card_set_footer_primary_text(app.timer_card.get(), format_time(remaining));
    }
    // Tested for equality, so the label is brought up once and its timer is not restarted on every
    // later tick.
    if (remaining == kLastSeconds && has_label_tweaks()) show_label_for_a_while();
    // The tick sounds at 3, 2 and 1, the finish sound at 0.
    if (remaining == 0) {
        kelmo_play_sound(app, "/ext/apps_assets/kelmo/sounds/countdown_finish.snd");
    } else if (remaining <= kLastSeconds) {
        kelmo_play_sound(app, "/ext/apps_assets/kelmo/sounds/countdown_tick.snd");
    }
}

void KelmoSceneTimer::update_mode(KelmoTimerMode mode) {
    const bool counts_down = mode != KelmoTimerModeInfinite;
    // True only when the previous mode was the open-ended one. The first event never counts, as
    // `mode_` still holds its initial value then.
    is_mode_transition_ = std::exchange(mode_, mode) == KelmoTimerModeInfinite && counts_down;
    const GuiLock lock;
    widget_set_visible(label_, counts_down);
    mirror_card_set_show_footer(app.timer_card.get(), counts_down);
}

// Rest looks the same under every theme. The default theme has its own look for a countdown; an
// open-ended timer or a custom theme shows the theme's file, as a background if it is an animation
// and as a foreground otherwise.
TimerIndicatorPreset KelmoSceneTimer::indicator_preset() const {
    if (state_ == KelmoTimerStateRest) return kRestIndicator;
    if (theme_.is_default() && mode_ != KelmoTimerModeInfinite) return kWorkIndicator;
    if (theme_.bg_type == KelmoThemeFileTypeAnim) {
        return {.background_config = {theme_.bg_path.c_str()}};
    }
    return {.foreground_config = {theme_.bg_path.c_str()}};
}

// An idle state leaves the widgets as they are, so the last picture stays up, and only the
// activity is updated.
void KelmoSceneTimer::update_state(KelmoTimerState state) {
    state_ = state;
    if (state != KelmoTimerStateIdle) {
        const GuiLock lock;
        // The change to a countdown is animated only where the label stays on screen. Over a
        // custom theme during work it comes and goes by its own cycle.
        const bool has_transition = is_mode_transition_ && !has_label_tweaks();
        timer_indicator_set_preset(indicator_, indicator_preset(),
                                   has_transition ? &kModeTransition : nullptr);
        if (has_transition) {
            // Slides the label in by its own width, in step with the indicator's 666 ms animation.
            animate_pos_x(label_, widget_get_width(label_), 0, kModeTransition.duration_ms);
        }

        timer_label_set_preset(label_, state == KelmoTimerStateWork ? kWorkLabel : kRestLabel);
        timer_label_enable_background(label_, has_label_tweaks());
        if (!has_label_tweaks()) {
            timer_label_show(label_, false);
            // A cycle left over from work would otherwise hide the label again during rest.
            show_label_timer_.stop();
        } else if (!is_mode_transition_) {
            // Starts the cycle hidden. During a mode transition this is left out, and
            // `update_pause_view()` shows the label first instead.
            hide_label_for_a_while(false);
        }
    }
    update_activity();
}

void KelmoSceneTimer::update_pause(bool is_paused) {
    is_paused_ = is_paused;
    // Drops a view update still waiting from an earlier pause; if the timer is resumed within
    // those 100 ms, the overlay is never brought up.
    pause_view_timer_.stop();
    if (is_paused) {
        // The overlay takes a still of the display, which must show the timer and nothing over it.
        const GuiLock lock;
        Widget* transition = app.transition_overlay.get();
        // Whatever covers the timer is hidden first, and the rest waits for `pause_view_timer_` so
        // that a clean frame can be drawn. With nothing in the way the view is updated at once.
        if (transition->visible() || pause_overlay_->visible()) {
            transition->set_visible(false);
            pause_overlay_->set_visible(false);
            pause_view_timer_.start(kRedrawMs);
            return;
        }
    }
    update_pause_view();
}

void KelmoSceneTimer::update_pause_view() {
    {
        const GuiLock lock;
        pause_overlay_show(pause_overlay_, is_paused_);
        mirror_card_set_show_header(app.timer_card.get(), !is_paused_);
    }
    // Read and cleared in one go, so the label is shown first only once after a change of mode.
    const bool was_mode_transition = std::exchange(is_mode_transition_, false);
    // The cycle rests during a pause, and an always visible label needs none. Otherwise it
    // restarts with the label hidden, or shown if a countdown has just begun.
    if (is_paused_ || !has_label_tweaks()) {
        show_label_timer_.stop();
    } else if (was_mode_transition) {
        show_label_for_a_while();
    } else {
        hide_label_for_a_while();
    }
    update_activity();
}

// Called after every change of state or pause. Priority is held for anything but idle, paused or
// not, while blanking is off only during work that is not paused.
void KelmoSceneTimer::update_activity() {
    kelmo_set_priority(app, state_ != KelmoTimerStateIdle);
    kelmo_set_front_display_blanking(app, state_ != KelmoTimerStateWork || is_paused_);
}

// An interval that waits to be started has not been announced, so `state_` is the one that ended.
void KelmoSceneTimer::on_interval_ended(bool is_forced) {
    KelmoTransitionType transition = KelmoTransitionTypeSkip;
    // Without force the transition depends on what ended: rest has its own, and everything else
    // counts as work done.
    if (!is_forced) {
        transition = state_ == KelmoTimerStateRest ? KelmoTransitionTypeRestDone
                                                   : KelmoTransitionTypeWorkDone;
    }
    KelmoAppSceneId scene = KelmoAppSceneIdFinish;
    if (mode_ == KelmoTimerModeInterval) {
        // In interval mode an idle state means that no further interval follows, so the ending is
        // shown instead of the progress. The other modes go to the finish scene.
        scene = state_ == KelmoTimerStateIdle ? KelmoAppSceneIdEnding : KelmoAppSceneIdProgress;
    }
    kelmo_enter_scene(app, scene, transition);
    kelmo_set_front_display_blanking(app, true);
}

void KelmoSceneTimer::show_label_for_a_while() {
    const GuiLock lock;
    timer_label_show(label_, true);
    show_label_timer_.start(kLabelShownMs);
}

// The animation is left out when a state has just been set, so the label does not visibly slide
// away from a screen that is only now appearing.
void KelmoSceneTimer::hide_label_for_a_while(bool enable_animation) {
    const GuiLock lock;
    timer_label_hide(label_, enable_animation);
    show_label_timer_.start(kLabelHiddenMs);
}

// Runs when `show_label_timer_` expires. Each branch starts it again with the other duration, so
// the cycle goes on until someone stops it. The lock is taken a second time inside the helpers.
void KelmoSceneTimer::alternate_label() {
    const GuiLock lock;
    if (label_->is_hidden) {
        show_label_for_a_while();
    } else {
        hide_label_for_a_while();
    }
}

} // namespace

const Scene kelmo_scene_timer = make_scene<KelmoSceneTimer>();
