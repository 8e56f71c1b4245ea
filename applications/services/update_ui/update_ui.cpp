/// The updater's threads feed the model and never wait for the screen thread, which only draws what
/// the model says.
#include "applications/services/update_ui/update_ui.h"

#include "applications/services/input/input.h"
#include "applications/services/update_ui/update_ui_scenes.h"

namespace {

constexpr size_t kStackSize = 2048;
constexpr uint32_t kFailureTimeMs = 4000;

/// Lives for the rest of the run. Any thread.
class UpdateUiStartup : vesk::Pinned {
public:
    Updater* updater() const { return updater_.get(); }
    /// Released whenever the view may have changed.
    vesk::Semaphore& changed() { return changed_; }

    UpdateUiView view() const {
        const vesk::Lock lock{mutex_};
        return model_.view();
    }

    void dismiss(uint32_t visit) {
        const vesk::Lock lock{mutex_};
        model_.dismiss(visit);
        changed_.release();
    }

private:
    void on_update_state(const UpdaterUpdateState& state);
    void run_screens();

    vesk::Record<Updater> updater_{"updater"};
    vesk::Semaphore changed_{1, 0};
    vesk::Mutex mutex_; ///< Guards the next two.
    UpdateUiModel model_;
    bool has_thread_ = false;
    vesk::Subscription subscription_ = vesk::observe<UpdaterUpdateState>(
        updater_get_update_state(updater_.get()),
        [this](const UpdaterUpdateState& state) { on_update_state(state); });
};

/// Holds the displays and the keys. Only the screen thread uses it.
class UpdateUi : vesk::Pinned {
public:
    explicit UpdateUi(UpdateUiStartup& startup) : startup_{startup} {
        event_loop_.on_custom_event([this](uint32_t) { on_back(); });
        const GuiLock lock;
        gui_layer_add_input_callback(layer(), on_input, this);
    }

    ~UpdateUi() {
        const GuiLock lock;
        gui_layer_remove_input_callback(layer(), on_input);
    }

    /// Until there is nothing to show.
    void run() {
        const vesk::Subscription changes =
            event_loop_.watch(startup_.changed().handle(), VeskEventLoopEventIn, [this] {
                startup_.changed().acquire(0);
                show(startup_.view());
            });
        event_loop_.run();
    }

private:
    GuiLayer* layer() const { return gui_get_layer(gui_.get(), GuiLayerIdSystem); }

    static bool on_input(const InputEvent* event, void* context) {
        if (event->key == InputKeyBack && event->type == InputTypeShort) {
            static_cast<UpdateUi*>(context)->event_loop_.raise(1);
        }
        return true;
    }

    void on_back() {
        if (shown_.scene == UpdateUiSceneIdxDownload) updater_abort_download(startup_.updater());
        if (shown_.scene == UpdateUiSceneIdxFailure) startup_.dismiss(shown_.visit);
    }

    void show(const UpdateUiView& view) {
        const bool is_new = std::exchange(shown_, view).visit != view.visit;
        if (!view.scene) return event_loop_.stop();

        const GuiLock lock;
        if (is_new) {
            // Built before the old one goes, so that the fonts stay loaded.
            scene_ = UpdateUiScene{gui_.get(), view};
            exit_timer_.stop();
            if (view.scene == UpdateUiSceneIdxFailure) exit_timer_.start(kFailureTimeMs);
        }
        scene_->set_percent(view.percent);
    }

    UpdateUiStartup& startup_;
    vesk::Record<Gui> gui_{RECORD_GUI};
    vesk::EventLoop event_loop_;
    vesk::LoopTimer exit_timer_{event_loop_, VeskEventLoopTimerTypeOnce,
                                [this] { startup_.dismiss(shown_.visit); }};
    UpdateUiView shown_;
    std::optional<UpdateUiScene> scene_;
};

void UpdateUiStartup::on_update_state(const UpdaterUpdateState& state) {
    const vesk::Lock lock{mutex_};
    model_.follow(state);
    changed_.release();
    if (model_.view().scene && !std::exchange(has_thread_, true)) {
        vesk::start_detached("UpdateUi", kStackSize, [this] { run_screens(); });
    }
}

void UpdateUiStartup::run_screens() {
    for (;;) {
        UpdateUi{*this}.run();
        // The next session may have begun while the last screen was taken down.
        const vesk::Lock lock{mutex_};
        has_thread_ = model_.view().scene.has_value();
        if (!has_thread_) return;
        changed_.release();
    }
}

} // namespace

void update_ui_startup() {
    new UpdateUiStartup;
}
