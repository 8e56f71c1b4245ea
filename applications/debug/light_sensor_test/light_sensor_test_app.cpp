/*
 * Polls the light sensor and shows two raw readings, the instant and mean lux and the light level,
 * one label each. build() creates the labels that refresh() writes to, so it has to run first. The
 * constructor then calls refresh() once itself, so the values do not wait for the first tick of
 * the timer.
 */
#include "applications/debug/light_sensor_test/light_sensor_test_app.h"

#include "applications/app_frame/app_frame.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/light_sensor/light_sensor.h"

namespace {

constexpr uint32_t kRefreshMs = 16;

class LightSensorTestApp : public AppScene<SingleSceneApp> {
public:
    explicit LightSensorTestApp(SingleSceneApp& app) : AppScene{app} {
        build();
        refresh();
        every(kRefreshMs, [this] { refresh(); });
    }

private:
    // RowCount is not a row but the size of labels_, so a new row goes before it.
    enum Row { Row600nm, Row840nm, RowLuxInstant, RowLuxMean, RowLevel, RowCount };

    void build() {
        const GuiLock lock;
        FlexLayout* column = flex_layout_alloc(back_window(), FlexLayoutTypeColumn);
        // The loop variable refers to the array's own element, so the new label is stored there.
        for (Label*& label : labels_) label = label_alloc(column);
        flex_layout_set_child_widget_grow(column, labels_[RowLuxInstant], 2);
    }

    void refresh() {
        light_sensor_get_raw_data(sensor_.get(), LightSensorLightWavelength600nm, &raw_600nm_);
        light_sensor_get_raw_data(sensor_.get(), LightSensorLightWavelength840nm, &raw_840nm_);
        const auto state = vesk::value_of<LightSensorState>(light_sensor_get_state(sensor_.get()));

        // Taken only after the sensor has been read, so the GUI is not held up by the readings.
        const GuiLock lock;
        label_set_text_fmt(labels_[Row600nm], "600nm: %d", raw_600nm_);
        label_set_text_fmt(labels_[Row840nm], "840nm: %d", raw_840nm_);
        label_set_text_fmt(labels_[RowLuxInstant], "Lux instant: %.2f", double{state.lux.instant});
        label_set_text_fmt(labels_[RowLuxMean], "Lux mean: %.2f", double{state.lux.mean});
        label_set_text_fmt(labels_[RowLevel], "Light level: %hhu", state.level.val);
    }

    vesk::Record<LightSensor> sensor_{"light_sensor"};
    std::array<Label*, RowCount> labels_{};
    uint16_t raw_600nm_ = 0;
    uint16_t raw_840nm_ = 0;
};

} // namespace

int32_t light_sensor_test_app(void* argument) {
    return run_single_scene<LightSensorTestApp>(argument);
}
