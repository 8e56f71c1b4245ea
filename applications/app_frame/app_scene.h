/// A scene is a class: its constructor enters it and its destructor leaves it. It gets a window on
/// each display, and whatever it builds in them, the keys it claims, its timers and the events that
/// are still on their way to it all end with it. See docs/writing-an-app.md.
///
/// Only the app's own thread may use it, except where noted.
#pragma once

#include "applications/app_frame/app.h"

#include <new>

/// The same widget on both displays. Both follow the keys; only the front one is given callbacks.
template <typename T>
struct Both {
    T* front = nullptr;
    T* back = nullptr;

    /// Calls `action(widget, arguments...)` for each, under the GUI lock.
    template <typename Action, typename... Arguments>
    void each(Action action, const Arguments&... arguments) const {
        const GuiLock lock;
        action(front, arguments...);
        action(back, arguments...);
    }
};

class SceneBase : vesk::Pinned {
public:
    explicit SceneBase(App& app);
    virtual ~SceneBase() = default;

    /// A code from `send_custom_event`, the scene's or the app's.
    virtual void on_event(uint32_t /*code*/) {}
    /// The Back key. False lets the frame go to the previous scene, so answer true after asking for
    /// a change of scene yourself.
    virtual bool on_back() { return false; }
    /// The mode switch is moving; the app will be stopped in about 100 ms.
    virtual void on_about_to_exit() {}

    /// As the Back key.
    void go_back() { app_.go_back(); }

    /// The parents for the scene's widgets. They fill the app's windows.
    Widget* front_window() const { return front_window_.get(); }
    Widget* back_window() const { return back_window_.get(); }

    /// One widget in each window: `on_both(label_alloc)`. Takes the GUI lock itself.
    template <typename T>
    Both<T> on_both(T* (*alloc)(Widget* parent)) const {
        return on_both(alloc, alloc);
    }
    template <typename T>
    Both<T> on_both(T* (*front_alloc)(Widget* parent), T* (*back_alloc)(Widget* parent)) const {
        const GuiLock lock;
        return {front_alloc(front_window()), back_alloc(back_window())};
    }

    // Any thread may use these three; they never block and keep their order. What has not been
    // delivered when the scene is left is dropped.

    void post(Mailbox::Action action) { app_.mailbox_.post(visit_, std::move(action)); }
    void send_custom_event(uint32_t code);
    /// Wraps `handler` as a callback for a widget, a subscription or a timer. It gets copies of the
    /// arguments, on the app's thread. The wrapper may be called for as long as the app lives.
    template <typename Handler>
    auto deferred(Handler handler) {
        return app_.mailbox_.deferred(visit_, std::move(handler));
    }

    /// Claims the short presses of these keys that no widget has consumed.
    void on_keys(std::initializer_list<InputKey> keys, Mailbox::Action action);
    /// Offers `handler` all input that no widget has consumed; it answers whether it consumes it.
    /// It runs on the GUI thread, under its lock, and is gone before the scene's destructor runs.
    void on_input(std::function<bool(const InputEvent&)> handler);

    /// The timer is running. It stays the scene's, and may be stopped and started again.
    vesk::LoopTimer& after(uint32_t delay_ms, Mailbox::Action action);
    vesk::LoopTimer& every(uint32_t period_ms, Mailbox::Action action);

    /// What `make_scene` makes a table row of.
    template <typename T>
    static void enter(void* context) {
        auto& app = *static_cast<App*>(context);
        app.scene_ = new (app.prepare_scene()) T{static_cast<typename T::AppType&>(app)};
    }
    static void exit(void* context);
    static bool dispatch(const SceneManagerEvent* event, void* context);

private:
    vesk::LoopTimer& start_timer(VeskEventLoopTimerType type, uint32_t ms, Mailbox::Action action);

    App& app_;
    const Mailbox::Visit visit_;
    WidgetPtr<> front_window_;
    WidgetPtr<> back_window_;
    std::list<vesk::LoopTimer> timers_;
};

/// The base for the scenes of the app class `A`. Their constructors take an `A&`.
template <typename A>
class AppScene : public SceneBase {
public:
    using AppType = A;

    explicit AppScene(A& owner) : SceneBase{owner}, app{owner} {}

protected:
    A& app;
};

template <typename T>
constexpr Scene make_scene() {
    return {SceneBase::enter<T>, SceneBase::exit, SceneBase::dispatch, sizeof(T)};
}

/// An app that is nothing but one scene, which derives from `AppScene<SingleSceneApp>`.
struct SingleSceneApp : App {
    SingleSceneApp(std::span<const SceneArray> scenes, const char* text)
        : App{scenes}, argument{text} {}

    const char* const argument; ///< the loader's text, or null
};

/// The whole body of such an app's entry function.
template <typename T>
int32_t run_single_scene(void* argument) {
    static constexpr Scene scene = make_scene<T>();
    static constexpr SceneArray scenes[] = {&scene};
    SingleSceneApp app{scenes, static_cast<const char*>(argument)};
    app.next_scene(0);
    return app.run();
}
