/*
 * Counts key presses in a model and writes the model to a label on the back display after each
 * counted event. handle_input() only sorts events on the GUI thread and posts the key; count()
 * then changes the model and calls show(), which takes the GUI lock to set the text. The app is
 * pinned in the desktop from constructor to destructor.
 */
#include "applications/debug/input_test/input_test_app.h"

#include "applications/app_frame/app_frame.h"
#include "applications/services/desktop/desktop.h"
#include "applications/services/gui/modules/label.h"

namespace {

struct InputTestAppModel {
    uint32_t ok = 0;
    uint32_t start = 0;
    int32_t encoder = 0;
    std::optional<InputKey> switch_pos;
};

Label* place_label(Widget* parent, const char* text, Align align) {
    Label* label = label_alloc(parent);
    label_set_text(label, text);
    widget_set_align(label, align);
    return label;
}

class InputTestApp : public AppScene<SingleSceneApp> {
public:
    explicit InputTestApp(SingleSceneApp& app) : AppScene{app} {
        desktop_pin_current_app(desktop_.get(), true);
        on_input([this](const InputEvent& event) { return handle_input(event); });

        const GuiLock lock;
        place_label(front_window(), "Look at back display", AlignCenter);
        place_label(back_window(), "Input Test", AlignTopMid);
        content_label_ = place_label(back_window(), "", AlignLeftMid);
        label_set_line_spacing(content_label_, 2);
        place_label(back_window(), "Hold 'Back' to exit", AlignBottomRight);
        show();
    }

    ~InputTestApp() override { desktop_pin_current_app(desktop_.get(), false); }

private:
    /// On the GUI thread.
    bool handle_input(const InputEvent& event) {
        if (event.type == InputTypeShort) {
            // The key is copied because the event is only borrowed for the length of this call.
            // Posting also keeps changes to model_ out of the GUI thread, so the model needs no
            // lock of its own.
            post([this, key = event.key] { count(key); });
            return true;
        }
        // A short Back is claimed above and clears the counts, so it takes a long one to leave.
        if (event.type == InputTypeLong && event.key == InputKeyBack) {
            app.stop();
            return true;
        }
        return false;
    }

    void count(InputKey key) {
        switch (key) {
        case InputKeyUp: ++model_.encoder; break;
        case InputKeyDown: --model_.encoder; break;
        case InputKeyOk: ++model_.ok; break;
        case InputKeyStart: ++model_.start; break;
        // This empties switch_pos as well, and the label shows "--" until the switch moves again.
        case InputKeyBack: model_ = {}; break;
        // Named so that they do not fall into the default case, which takes the remaining keys for
        // positions of the switch.
        case InputKeyLeft:
        case InputKeyRight: break;
        default: model_.switch_pos = key; break;
        }
        show();
    }

    void show() {
        const GuiLock lock;
        label_set_text_fmt(content_label_,
                           "OK: %" PRIu32 "   Start: %" PRIu32 "\nEncoder: %" PRIi32 "\nSwitch: %s",
                           model_.ok, model_.start, model_.encoder,
                           model_.switch_pos ? input_get_key_name(*model_.switch_pos) : "--");
    }

    vesk::Record<Desktop> desktop_{RECORD_DESKTOP};
    InputTestAppModel model_;
    Label* content_label_ = nullptr;
};

} // namespace

int32_t input_test_app(void* argument) {
    return run_single_scene<InputTestApp>(argument);
}
