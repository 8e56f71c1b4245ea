/*
 * Ties a scene's input, timers and posts to one visit, the number taken from the mailbox when the
 * scene is built. Callbacks from keys and timers are wrapped by `deferred`, so they arrive as
 * letters on the app's thread and are dropped once the visit is over.
 */
#include "applications/app_frame/app_scene.h"

SceneBase::SceneBase(App& app) : app_{app}, visit_{app.mailbox_.visit()} {
    const GuiLock lock;
    front_window_.reset(widget_alloc(app.front_scene_window()));
    back_window_.reset(widget_alloc(app.back_scene_window()));
}

void SceneBase::send_custom_event(uint32_t code) {
    // Capturing `this` holds because the letter is dropped once the scene has been left.
    post([this, code] { on_event(code); });
}

void SceneBase::on_keys(std::initializer_list<InputKey> keys, Mailbox::Action action) {
    uint32_t claimed = 0;
    // One bit for each key: values 0 and 3 give 1 | 8 = 9. Key values must stay below 32.
    for (const InputKey key : keys) claimed |= 1U << key;
    on_input([claimed, notify = deferred(std::move(action))](const InputEvent& event) {
        const bool is_claimed = event.type == InputTypeShort && (claimed & 1U << event.key);
        if (is_claimed) notify();
        return is_claimed;
    });
}

void SceneBase::on_input(std::function<bool(const InputEvent&)> handler) {
    const GuiLock lock;
    app_.input_handlers_.push_back(std::move(handler));
}

vesk::LoopTimer& SceneBase::after(uint32_t delay_ms, Mailbox::Action action) {
    return start_timer(VeskEventLoopTimerTypeOnce, delay_ms, std::move(action));
}

vesk::LoopTimer& SceneBase::every(uint32_t period_ms, Mailbox::Action action) {
    return start_timer(VeskEventLoopTimerTypePeriodic, period_ms, std::move(action));
}

// Expiries go through the mailbox, so that none acts on a scene that has asked to be left.
vesk::LoopTimer& SceneBase::start_timer(VeskEventLoopTimerType type, uint32_t ms,
                                        Mailbox::Action action) {
    // A list keeps its elements in place, so the returned reference stays valid when more timers
    // are added.
    vesk::LoopTimer& timer = timers_.emplace_back(app_.loop(), type, deferred(std::move(action)));
    timer.start(ms);
    return timer;
}

void SceneBase::exit(void* context) {
    static_cast<App*>(context)->end_scene();
}

bool SceneBase::dispatch(const SceneManagerEvent* event, void* context) {
    SceneBase* scene = static_cast<App*>(context)->scene_;
    if (event->type == SceneManagerEventTypeBack) return scene->on_back();
    // The code counts as handled whether or not the scene overrides `on_event`.
    scene->on_event(event->event);
    return true;
}
