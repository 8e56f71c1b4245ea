/*
 * Fills one settings list on the front window with selectors, spinboxes, a timebox and a switch,
 * each with a callback that logs the new value. The constructor does all of this under the GUI
 * lock; the list itself is the only thing the app holds on to afterwards.
 */
#include "applications/debug/gui_test/gui_test_app.h"

#include "applications/app_frame/app_frame.h"

namespace {

constexpr char TAG[] = "GuiTest";

class GuiTestApp : public AppScene<SingleSceneApp> {
public:
    explicit GuiTestApp(SingleSceneApp& app) : AppScene{app} {
        const GuiLock lock;
        list_ = var_item_list_alloc(front_window());
        add_selector("Mode", {"Rx", "Tx", "Hopping"});
        add_selector("Channel", {"2402", "2440", "2480"});
        var_item_list_add_spinbox(list_, "Power", nullptr, 0, 6, 2, [](int32_t value) {
            VESK_LOG_I(TAG, "Power set: %" PRIi32, value);
        });
        var_item_list_add_spinbox(list_, "Data Rate", "Mbps", 1, 2, 1, [](int32_t value) {
            VESK_LOG_I(TAG, "Data rate set: %" PRIi32 " Mbps", value);
        });
        VarItem* time = var_item_list_add_timebox(list_, "Time", 0, 180, 5, [](int32_t minutes) {
            // The row counts in minutes, which are split for the log: 125 is written as 2:05, the
            // padding keeping the zero.
            VESK_LOG_I(TAG, "Time set: %" PRIi32 ":%02" PRIi32, minutes / 60, minutes % 60);
        });
        var_item_set_flags(time, VarItemFlagMinIsInf);
        VarItem* open_ended =
            var_item_list_add_spinbox(list_, "Value", nullptr, 0, 11, 1, [](int32_t value) {
                VESK_LOG_I(TAG, "Value set: %" PRIi32, value);
            });
        var_item_set_flags(open_ended, VarItemFlagMaxIsInf);
        var_item_list_add_switch(list_, "Switch", [](int32_t is_on) {
            VESK_LOG_I(TAG, "Switch set: %s", is_on ? "ON" : "OFF");
        });
        widget_set_scrollbar_enabled(list_, true);
    }

private:
    void add_selector(const char* label, const std::vector<std::string>& choices) {
        // The callback outlives this call, so it holds its own copy of the choices, which the
        // constructor passes as temporaries. Of the label it copies only the pointer, so the text
        // must live as long as the list; string literals do.
        var_item_list_add_selector(list_, label, nullptr, choices, [label, choices](int32_t index) {
            VESK_LOG_I(TAG, "%s set: %s", label, choices[static_cast<size_t>(index)].c_str());
        });
    }

    VarItemList* list_ = nullptr;
};

} // namespace

int32_t gui_test_app(void* argument) {
    return run_single_scene<GuiTestApp>(argument);
}
