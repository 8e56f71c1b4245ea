/*
 * Runs the app's script and shows a spinner on both displays while it loads. The constructor
 * allocates a script context and starts the script; the runner's events then come back through
 * deferred() and lead to the previous scene or to the error scene. A long Back leaves the scene
 * early. Whichever way it ends, the destructor stops the script before the objects it uses go
 * away.
 */
#include "applications/system/js_app_launcher/js_app_launcher_i.h"

#include "applications/services/canvas/canvas.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/js_runner/js_runner.h"

namespace {

constexpr char TAG[] = "JsAppLauncher";

/// The log formats on the system's heap, and a script's text can be longer than that.
constexpr size_t kMaxLoggedText = 1024;

// Both callers rule out JsRunnerErrorNone first; here it would fall into the default and count as
// a failed load.
JsAppLauncherError to_launcher_error(JsRunnerError error) {
    switch (error) {
    case JsRunnerErrorOutOfMemory: return JsAppLauncherErrorProgramCrashed;
    case JsRunnerErrorParseException: return JsAppLauncherErrorSyntaxError;
    default: return JsAppLauncherErrorLoadFailed;
    }
}

AnimPlayer* show_loading(Widget* window, FlexBoxFlow flow, int32_t spacing, const char* spinner) {
    FlexBox* const box = flex_box_alloc(window);
    flex_box_set_flow(box, flow);
    flex_box_set_spacing(box, spacing);
    flex_box_set_align(box, FlexBoxAlignCenter, FlexBoxAlignCenter);
    widget_set_align(box, AlignCenter);
    AnimPlayer* const player = anim_player_alloc(box);
    anim_player_set_source(player, spinner);
    label_set_text(label_alloc(box), "Loading...");
    return player;
}

class JsAppLauncherSceneRun : public JsAppLauncherScene {
public:
    explicit JsAppLauncherSceneRun(JsAppLauncher& app) : JsAppLauncherScene{app} {
        {
            const GuiLock lock;
            spinners_ = {
                show_loading(front_window(), FlexBoxFlowRow, 2, kSpinnerIcon.front.path),
                show_loading(back_window(), FlexBoxFlowColumn, 9, kSpinnerIcon.back.path),
            };
            gui_layer_add_input_callback(system_layer_, catch_long_back, this);
        }
        // Runs after the block above has given up the GUI lock.
        if (const JsRunnerError error = start(); error != JsRunnerErrorNone) {
            app.fail(to_launcher_error(error));
        }
    }

    ~JsAppLauncherSceneRun() override {
        if (js_runner_exec_handle_) {
            // The script's log and event callbacks hold this scene, so it must have ended before
            // the members are destroyed. Abort comes first, as a join alone would wait forever for
            // an endless script.
            js_runner_abort(js_runner_exec_handle_);
            vesk_check(js_runner_join(js_runner_exec_handle_, VeskWaitForever) ==
                       JsRunnerErrorNone);
        }
        // After the join, so that the script cannot draw again once its elements are deleted.
        // Without a context nothing ran and there is nothing to clear.
        if (js_runner_handle_) clear_canvas();
        const GuiLock lock;
        gui_layer_remove_input_callback(system_layer_, catch_long_back);
    }

private:
    /// A short Back belongs to the script.
    bool on_back() override { return true; }

    static bool catch_long_back(const InputEvent* event, void* context) {
        if (event->key != InputKeyBack || event->type != InputTypeLong) return false;
        auto* const scene = static_cast<JsAppLauncherSceneRun*>(context);
        // Leaving the scene leads to the destructor, which waits for the script and removes this
        // very callback. It is therefore posted and not done inside the callback.
        scene->post([scene] { scene->app.previous_scene(); });
        return true;
    }

    JsRunnerError start() {
        const auto log = [this](JsRunnerConsoleSeverity severity, std::string_view text, auto) {
            constexpr VeskLogLevel levels[]{VeskLogLevelDebug, VeskLogLevelInfo, VeskLogLevelError};
            // A string_view need not end in a zero, so the length goes along as the precision: a
            // text of 3000 bytes is cut to 1024.
            vesk_log_print_format(levels[severity], js_app_id_, "%.*s",
                                  static_cast<int>(std::min(text.size(), kMaxLoggedText)),
                                  text.data());
        };
        JsRunnerContextInitResult context = js_runner_context_alloc(
            runner_.get(), js_app_id_, app.js_app_info->manifest.heap_size, log);
        if (!context.handle) return context.error;
        js_runner_handle_ = std::move(context.handle);

        const JsRunnerRunResult run =
            js_runner_run(js_runner_handle_.get(), app.js_app_info->path.entry.c_str(),
                          deferred([this](JsRunnerEvent event) { on_runner_event(event); }));
        // Stored before the error is looked at, so that the destructor can stop whatever was
        // started.
        js_runner_exec_handle_ = run.handle;
        return run.error;
    }

    void on_runner_event(JsRunnerEvent event) {
        // Pauses the spinners and leaves the label in place. Other event types are taken as the
        // end of the run.
        if (event.type == JsRunnerEventTypeScriptStarted) return spinners_.each(anim_player_pause);
        if (event.error == JsRunnerErrorNone) return app.previous_scene();
        VESK_LOG_E(TAG, "Error running JS app: %s", js_runner_get_error_message(event.error));
        app.fail(to_launcher_error(event.error));
    }

    void clear_canvas() {
        const vesk::Record<CanvasSrv> canvas{RECORD_CANVAS};
        const CanvasResult result = canvas_delete_elements(canvas.get(), js_app_id_, nullptr);
        // An empty screen just means that the script left nothing to delete.
        if (result != CanvasResultOk && result != CanvasResultEmptyScreen) {
            VESK_LOG_W(TAG, "Failed to clear canvas: %d", result);
        }
    }

    // Points into the manifest held by the launcher, which outlives the scene. The same id names
    // the context, tags the log lines and selects the canvas elements to delete.
    const char* const js_app_id_ = app.js_app_info->manifest.id.c_str();
    GuiLayer* const system_layer_ = gui_get_layer(app.gui(), GuiLayerIdSystem);
    Both<AnimPlayer> spinners_;
    const vesk::Record<JsRunner> runner_{RECORD_JS_RUNNER};
    // Declared after runner_, so it is destroyed before the record of the runner that it was
    // allocated from.
    JsRunnerContextPtr js_runner_handle_;
    JsRunnerExecutionHandle* js_runner_exec_handle_ = nullptr;
};

} // namespace

constinit const Scene js_app_launcher_scene_run = make_scene<JsAppLauncherSceneRun>();
