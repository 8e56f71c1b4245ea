/// The app's view of the BLE service and of the name under which the device advertises. Only
/// `ble_model_ready` and the three requests wait for the co-processor.
#pragma once

#include "lib/ble/ble.h"
#include "lib/device_name/device_name.h"

enum BleModelStateEvent : uint8_t { BleModelStateEventBleChanged, BleModelStateEventNameChanged };

/// Runs on the thread of the service that has changed.
using BleModelStateCallback = std::function<void(BleModelStateEvent event)>;

struct BleModel {
    vesk::Record<Ble> ble{"ble"};
    vesk::Record<DeviceName> device_name{"device_name"};
    vesk::Subscription ble_subscription{};
    vesk::Subscription device_name_subscription{};
};

void ble_model_set_state_callback(BleModel& model, const BleModelStateCallback& callback);

/// Whether the service can tell its state.
bool ble_model_ready(const BleModel& model);
/// As last announced.
BleServiceStatus ble_model_get_state(const BleModel& model);
bool ble_model_is_device_paired(const BleModel& model);
std::string ble_model_get_name(const BleModel& model);

// A refusal is only logged.
void ble_model_start(const BleModel& model);
void ble_model_stop(const BleModel& model);
void ble_model_forget(const BleModel& model);
