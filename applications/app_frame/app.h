/// What every app is made of: an event loop that stops on the loader's signal, a mailbox, a stack
/// of scenes, the Back key, and a window on each display. An app derives from it, adds what its
/// scenes share, and lives on the stack of its entry function. See docs/writing-an-app.md.
///
/// Only the app's own thread may use it, except where noted.
#pragma once

#include "applications/app_frame/mailbox.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/modules/widget_ptr.h"
#include "applications/services/input/input.h"
#include "lib/scene_manager/scene_manager.h"

class SceneBase;

/// Takes the calling thread's signals for as long as it lives.
struct SignalHook : vesk::Pinned {
    SignalHook(VeskThreadSignalCallback callback, void* context);
    ~SignalHook();
};

class App : vesk::Pinned {
public:
    /// The table is indexed by scene id and borrowed. Its rows come from `make_scene`.
    explicit App(std::span<const SceneArray> scenes);
    virtual ~App();

    /// Serves events until the app is stopped, leaves the current scene and returns the entry
    /// function's result. Ask for the first scene before.
    int32_t run();
    /// Any thread.
    void stop() { loop_.stop(); }

    // A change of scene happens when the callback that asked for it has returned, and before any
    // other event. So it may be asked for anywhere, even in a scene's constructor.

    /// `location`, if given, stands in the navigation bar while this place of the stack is taken.
    void next_scene(uint32_t scene_id, const char* location = nullptr);
    /// Enters only the last; Back leads through the others.
    void next_scenes(std::vector<uint32_t> scene_ids);
    void replace_scene(uint32_t scene_id);
    void previous_scene();
    /// As the Back key: the scene's `on_back` is asked first.
    void go_back();
    /// Unwinds the stack. False, and nothing happens, when the scene is not below the current one.
    bool return_to_scene(uint32_t scene_id);
    /// `kSceneIdNone` while there is none.
    uint32_t current_scene_id() const;

    // Any thread may use these three; they never block and keep their order. Unlike a scene's own,
    // they survive a change of scene.

    void post(Mailbox::Action action) { mailbox_.post(Mailbox::kAnyVisit, std::move(action)); }
    /// Wraps `handler` as a callback for another thread; it then runs on the app's.
    template <typename Handler>
    auto deferred(Handler handler) {
        return mailbox_.deferred(Mailbox::kAnyVisit, std::move(handler));
    }
    /// For `on_event` of whichever scene is current by then.
    void send_custom_event(uint32_t code);

    /// For timers, call queues and the tick. The loop's custom events belong to the frame.
    vesk::EventLoop& loop() { return loop_; }
    Gui* gui() const { return gui_.get(); }

    // Widgets, which need the GUI lock. The back display is a column: navigation bar, window.

    /// The Main layer, for what shall lie over the windows; keep that in a `WidgetPtr`.
    Widget* root(GuiDisplayId display) const;
    Widget* front_scene_window() const { return front_scene_window_.get(); }
    Widget* back_scene_window() const { return back_scene_window_; }
    FlexLayout* back_container() const { return back_container_.get(); }
    /// Hidden at first.
    NavBar* nav_bar() const { return back_nav_bar_; }
    /// Shows the bar, 16 pixels high. Each argument may be null. Takes the GUI lock itself.
    void show_nav_bar(const char* image, const char* title, const char* location = nullptr);

protected:
    /// Back has emptied the stack, or found it empty.
    virtual void on_last_scene_left() { stop(); }

private:
    friend class SceneBase;

    using InputHandler = std::function<bool(const InputEvent&)>;

    static bool handle_signal(uint32_t signal, void* argument, void* context);
    static bool handle_input(const InputEvent* event, void* context);

    void* prepare_scene();
    void end_scene();

    vesk::EventLoop loop_;
    Mailbox mailbox_{loop_};
    SignalHook signal_hook_{handle_signal, this}; ///< before anything that can block
    vesk::Record<Gui> gui_{RECORD_GUI};
    WidgetPtr<> front_scene_window_;
    WidgetPtr<FlexLayout> back_container_;
    NavBar* back_nav_bar_ = nullptr;
    Widget* back_scene_window_ = nullptr;
    vesk::Owned<SceneManager, scene_manager_free> scene_manager_;
    SceneBase* scene_ = nullptr;
    std::vector<InputHandler> input_handlers_; ///< the scene's; guarded by the GUI lock
    std::vector<size_t> location_depths_;      ///< the places of the stack that have a location
};
