/*
 * Runs an app's stack of scenes on one thread. A request for another scene is not met on the spot:
 * it goes to the mailbox's urgent queue, and the scene manager then calls back into `end_scene`
 * and `prepare_scene` to destroy one scene and make room for the next. The Back key and the
 * warning signal are posted to the loop, while the exit signal stops it. The GUI lock guards the
 * widgets and `input_handlers_`; the scene pointer and the stack belong to the app's thread.
 */
#include "applications/app_frame/app.h"

#include "applications/app_frame/app_scene.h"

namespace {

constexpr int32_t kNavBarHeight = 16;

} // namespace

SignalHook::SignalHook(VeskThreadSignalCallback callback, void* context) {
    vesk_thread_set_signal_callback(vesk_thread_get_current(), callback, context);
}

// Clears the callback of the calling thread, so the hook has to be destroyed on the thread that
// made it.
SignalHook::~SignalHook() {
    vesk_thread_set_signal_callback(vesk_thread_get_current(), nullptr, nullptr);
}

App::App(std::span<const SceneArray> scenes)
    : scene_manager_{
          scene_manager_alloc(scenes.data(), static_cast<uint32_t>(scenes.size()), this)} {
    const GuiLock lock;
    front_scene_window_.reset(widget_alloc(root(GuiDisplayIdFront)));
    back_container_.reset(flex_layout_alloc(root(GuiDisplayIdBack), FlexLayoutTypeColumn));
    back_nav_bar_ = nav_bar_alloc(back_container());
    nav_bar_set_visible(back_nav_bar_, false);
    back_scene_window_ = widget_alloc(back_container());
    flex_layout_set_child_widget_grow(back_container(), back_scene_window_, 1);
    gui_layer_add_input_callback(gui_get_layer(gui(), GuiLayerIdMain), handle_input, this);
}

App::~App() {
    // Input callbacks run under this lock, so none is halfway through while it is held.
    // `input_handlers_` is destroyed only after this body, when no callback can reach it.
    const GuiLock lock;
    gui_layer_remove_input_callback(gui_get_layer(gui(), GuiLayerIdMain), handle_input);
}

int32_t App::run() {
    loop_.run();
    // Here and not in the destructor, while what the scene uses of the derived app still exists.
    scene_manager_exit_all(scene_manager_.get());
    return 0;
}

void App::next_scene(uint32_t scene_id, const char* location) {
    // The name is copied because the change runs after the caller has returned. Null and empty are
    // alike: the bar gets no location.
    mailbox_.post_first([this, scene_id, name = std::string{location ? location : ""}] {
        if (!name.empty()) {
            const GuiLock lock;
            nav_bar_push_location(back_nav_bar_, name.c_str());
            // The depth that the new scene will have: asked for at depth 1, this records 2.
            location_depths_.push_back(scene_manager_get_depth(scene_manager_.get()) + 1);
        }
        scene_manager_next_scene(scene_manager_.get(), scene_id);
    });
}

void App::next_scenes(std::vector<uint32_t> scene_ids) {
    mailbox_.post_first([this, ids = std::move(scene_ids)] {
        scene_manager_next_scenes(scene_manager_.get(), ids.data(), ids.size());
    });
}

void App::replace_scene(uint32_t scene_id) {
    mailbox_.post_first(
        [this, scene_id] { scene_manager_replace_current_scene(scene_manager_.get(), scene_id); });
}

void App::previous_scene() {
    mailbox_.post_first([this] {
        if (!scene_manager_previous_scene(scene_manager_.get())) on_last_scene_left();
    });
}

bool App::return_to_scene(uint32_t scene_id) {
    // Checked at once, but the switch waits in the mailbox, so the current scene still exists when
    // this returns true.
    if (!scene_manager_has_previous_scene(scene_manager_.get(), scene_id)) return false;
    mailbox_.post_first([this, scene_id] {
        scene_manager_search_and_switch_to_previous_scene(scene_manager_.get(), scene_id);
    });
    return true;
}

uint32_t App::current_scene_id() const {
    return scene_manager_get_current_scene_id(scene_manager_.get());
}

void App::send_custom_event(uint32_t code) {
    post([this, code] { scene_manager_handle_custom_event(scene_manager_.get(), code); });
}

void App::go_back() {
    mailbox_.post_first([this] {
        if (!scene_manager_handle_back_event(scene_manager_.get())) on_last_scene_left();
    });
}

Widget* App::root(GuiDisplayId display) const {
    return gui_get_root(gui(), GuiLayerIdMain, display);
}

void App::show_nav_bar(const char* image, const char* title, const char* location) {
    const GuiLock lock;
    nav_bar_set_header_image(back_nav_bar_, image);
    nav_bar_set_header_text(back_nav_bar_, title);
    if (location) nav_bar_push_location(back_nav_bar_, location);
    widget_set_height(back_nav_bar_, kNavBarHeight);
    widget_set_padding(back_nav_bar_, 1, 0, 0, 2);
    nav_bar_set_visible(back_nav_bar_, true);
}

bool App::handle_signal(uint32_t signal, void*, void* context) {
    auto* app = static_cast<App*>(context);
    switch (signal) {
    case VeskSignalExit: app->stop(); return true;
    case VeskSignalAboutToExit:
        app->post([app] {
            // Read when the post runs, on the app's thread; null while there is no scene.
            if (app->scene_) app->scene_->on_about_to_exit();
        });
        return true;
    default: return false;
    }
}

bool App::handle_input(const InputEvent* event, void* context) {
    auto* app = static_cast<App*>(context);
    for (const InputHandler& handler : app->input_handlers_) {
        if (handler(*event)) return true;
    }
    if (event->type == InputTypeShort && event->key == InputKeyBack) {
        // `post_first` is for the app's thread and this runs on the GUI's, so `go_back` is reached
        // through a post.
        app->post([app] { app->go_back(); });
        return true;
    }
    return false;
}

/// Takes back the locations of the scenes that have gone, and gives the new scene its memory.
void* App::prepare_scene() {
    const size_t depth = scene_manager_get_depth(scene_manager_.get());
    // With 2 recorded, a return to depth 1 pops the location, while replacing the scene at depth 2
    // keeps it for the successor.
    for (; !location_depths_.empty() && location_depths_.back() > depth;
         location_depths_.pop_back()) {
        const GuiLock lock;
        if (!back_nav_bar_->locations.empty()) { // a scene may have reset the bar
            nav_bar_pop_location(back_nav_bar_);
        }
    }
    return scene_manager_get_scene_data(scene_manager_.get(), current_scene_id());
}

void App::end_scene() {
    {
        // Handlers may capture the scene, so they go before it does, and under the lock because
        // the GUI thread walks this list.
        const GuiLock lock;
        input_handlers_.clear();
    }
    // The scene was built in the scene manager's memory, so it is destroyed in place and not
    // deleted.
    std::destroy_at(std::exchange(scene_, nullptr));
    // Comes after the destructor, so that whatever it still posts for this visit is dropped too.
    mailbox_.end_visit();
}
