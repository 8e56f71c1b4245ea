#include "applications/settings/ble_settings/ble_model.h"

namespace {

constexpr char TAG[] = "BLE Model";

} // namespace

BleModel::BleModel(std::function<void()> on_change) {
    BleState first;
    ready_ = ble_get_state(ble_.get(), &first);
    status_ = first.status;
    ble_subscription_ = vesk::subscribe<BleState>(
        ble_get_pubsub(ble_.get()), [this, notify = std::move(on_change)](const BleState& state) {
            status_ = state.status;
            ready_ = true;
            if (notify) {
                notify();
            }
        });
}

bool BleModel::is_device_paired() const {
    const BleServiceStatus now = status_;
    return now == BleServiceStatusConnectable || now == BleServiceStatusConnected;
}

void BleModel::start() {
    if (!ble_start(ble_.get())) {
        VESK_LOG_W(TAG, "Start failed");
    }
}

void BleModel::stop() {
    if (!ble_stop(ble_.get())) {
        VESK_LOG_W(TAG, "Stop failed");
    }
}

void BleModel::forget() {
    if (!ble_forget(ble_.get())) {
        VESK_LOG_W(TAG, "Forget failed");
    }
}
