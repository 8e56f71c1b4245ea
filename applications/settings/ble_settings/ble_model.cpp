#include "applications/settings/ble_settings/ble_model.h"

namespace {

constexpr char TAG[] = "BLE Model";

} // namespace

void ble_model_set_state_callback(BleModel& model, const BleModelStateCallback& callback) {
    model.ble_subscription =
        vesk::subscribe<BleState>(ble_get_pubsub(model.ble.get()), [callback](const BleState&) {
            callback(BleModelStateEventBleChanged);
        });
    model.device_name_subscription = vesk::observe<DeviceNameInfo>(
        device_name_get_state(model.device_name.get()),
        [callback](const DeviceNameInfo&) { callback(BleModelStateEventNameChanged); },
        vesk::Observe::ChangesOnly);
}

bool ble_model_ready(const BleModel& model) {
    BleState state;
    return ble_get_state(model.ble.get(), &state);
}

BleServiceStatus ble_model_get_state(const BleModel& model) {
    return ble_get_last_status(model.ble.get());
}

bool ble_model_is_device_paired(const BleModel& model) {
    const BleServiceStatus status = ble_model_get_state(model);
    return status == BleServiceStatusConnectable || status == BleServiceStatusConnected;
}

std::string ble_model_get_name(const BleModel& model) {
    return vesk::value_of<DeviceNameInfo>(device_name_get_state(model.device_name.get())).name;
}

void ble_model_start(const BleModel& model) {
    if (!ble_start(model.ble.get())) VESK_LOG_W(TAG, "Start failed");
}

void ble_model_stop(const BleModel& model) {
    if (!ble_stop(model.ble.get())) VESK_LOG_W(TAG, "Stop failed");
}

void ble_model_forget(const BleModel& model) {
    if (!ble_forget(model.ble.get())) VESK_LOG_W(TAG, "Forget failed");
}
