#include "applications/services/js_runner/bindings/bindings.h"

#include "applications/services/gui/gui.h"
#include "applications/services/input/input.h"

namespace {

constexpr char TAG[] = "JsInput";

constexpr const char* kActionNames[]{"press", "release", "short", "long", "repeat"};
static_assert(std::size(kActionNames) == InputTypeMAX);

/// Null for what a script does not get. A long Back stays the owner's way out.
const char* control_name(const InputEvent& event) {
    switch (event.key) {
    case InputKeyUp:
    case InputKeyDown: return event.type == InputTypePress ? "encoder" : nullptr;
    case InputKeyStart: return "start";
    case InputKeyOk: return "ok";
    case InputKeyBack: return event.type == InputTypeLong ? nullptr : "back";
    default: return nullptr;
    }
}

js::Value to_object(const InputEvent& event) {
    const js::Value object = js::object().define("key", control_name(event));
    switch (event.key) {
    case InputKeyUp: return object.define("action", "clockwise").define("delta", 1.0);
    case InputKeyDown: return object.define("action", "counterclockwise").define("delta", -1.0);
    default: return object.define("action", kActionNames[event.type]);
    }
}

class JsRunnerAppInput : public JsBinding {
public:
    explicit JsRunnerAppInput(JsRunnerApp& app) : app_{app} {
        js::global().define("listen", js::bound<&JsRunnerAppInput::listen>(this, 2));
    }

    bool is_busy() const override { return !listen_handler_.is_undefined(); }

    void abort() override {
        if (!is_busy()) return;
        listen_handler_ = {};
        const GuiLock lock;
        gui_layer_remove_input_callback(layer_, on_gui_input);
    }

private:
    js::Value listen(const js::Call& call) {
        if (!call[0].is_string()) return js::throw_type_error("String argument required");
        if (!call[1].is_function()) return js::throw_type_error("Function argument required");
        if (*js::Text{call[0]} != "input") return js::throw_type_error("Unknown event type");
        if (is_busy()) return js::throw_type_error("Handler override is forbidden");

        listen_handler_ = call[1];
        {
            const GuiLock lock;
            gui_layer_add_input_callback(layer_, on_gui_input, this);
        }
        return js::bound<&JsRunnerAppInput::remove>(this);
    }

    js::Value remove(const js::Call&) {
        abort();
        return {};
    }

    static bool on_gui_input(const InputEvent* event, void* context) {
        if (!control_name(*event)) return false;
        if (!static_cast<JsRunnerAppInput*>(context)->input_queue_.put(*event, 0)) {
            VESK_LOG_W(TAG, "Input event dropped");
        }
        return true;
    }

    void deliver(const InputEvent& event) {
        if (!is_busy() || app_.should_stop()) return;
        if (listen_handler_.call({}, {to_object(event)}).is_exception()) {
            js_log_exception(app_, TAG, "Exception");
        }
        app_.after_callback();
    }

    JsRunnerApp& app_;
    const vesk::Record<Gui> gui_{RECORD_GUI};
    GuiLayer* const layer_ = gui_get_layer(gui_.get(), GuiLayerIdSystem);
    js::Value listen_handler_;
    vesk::Inbox<InputEvent> input_queue_{app_.loop(), 32,
                                         [this](const InputEvent& event) { deliver(event); }};
};

} // namespace

std::unique_ptr<JsBinding> js_setup_input_methods(JsRunnerApp& app) {
    return std::make_unique<JsRunnerAppInput>(app);
}
