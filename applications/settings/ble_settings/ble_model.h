/// The app's view of the BLE service. Making one, and the three requests, wait for the
/// co-processor; the getters answer from what the service has announced.
#pragma once

#include "applications/services/ble/ble.h"

#include <atomic>

class BleModel : vesk::Pinned {
public:
    /// `on_change` runs on the BLE thread, after the new state has been noted.
    explicit BleModel(std::function<void()> on_change = {});

    /// Whether the service has told its state.
    bool ready() const { return ready_; }
    BleServiceStatus status() const { return status_; }
    bool is_device_paired() const;

    // A refusal is only logged.
    void start();
    void stop();
    void forget();

private:
    vesk::Record<Ble> ble_{"ble"};
    std::atomic<bool> ready_ = false;
    std::atomic<BleServiceStatus> status_ = BleServiceStatusReset;
    vesk::Subscription ble_subscription_;
};
