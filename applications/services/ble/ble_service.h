/// The mirror of one of the co-processor's GATT services. BLE thread, except where noted.
#pragma once

#include "applications/services/ble/ble_characteristic.h"

#include <atomic>
#include <span>
#include <string>

enum BleServiceCommandEnum : uint8_t {
    BleServiceCommandInit = 1,
    BleServiceCommandDeinit,
    BleServiceCommandRun,
    BleServiceCommandUpdate,
};

enum BleServiceIndex : uint8_t {
    BleServiceIndexGenericAccess,
    BleServiceIndexGenericAttribute,
    BleServiceIndexDeviceInfo,
    BleServiceIndexBattery,
    BleServiceIndexNordicUart,
    BleServiceIndexHm10Uart,
    BleServiceIndexCount,
};

struct BleServiceObject;

/// Sets characteristics. It runs under the service's lock, and only when no value is in flight.
using BleServiceHook = bool (*)(BleServiceObject* service);

struct BleServiceConfig {
    BleServiceIndex index;
    const char* name;
    std::span<const BleCharacteristicConfig> characteristics;
    BleServiceHook init = nullptr;
    BleServiceHook run = nullptr;
};

struct BleServiceObject : vesk::Pinned {
    /// `wake` must get the BLE thread to call `ble_service_run`, without waiting for it.
    BleServiceObject(const BleServiceConfig& config, std::function<void()> wake);

    const BleServiceConfig& config;
    const std::function<void()> wake;
    std::atomic<bool> is_run_due = false;
    vesk::Subscription source; ///< The init hook's, on whatever the run hook copies.

    vesk::Mutex lock;
    std::vector<BleCharacteristicObject> characteristics;
    IntercomChannel* channel = nullptr;
    uint32_t sequence_num = 0; ///< Frames sent.
    bool ready = false;
    std::string error;
};

/// Runs the init hook and sends every value. The service is ready when the response has come.
bool ble_service_init(BleServiceObject* service, IntercomChannel* channel);
void ble_service_deinit(BleServiceObject* service);

/// Handles a frame from the co-processor. A false outcome matters only before the service is ready.
bool ble_service_process(BleServiceObject* service, const BleIntercomFrameGeneric& frame);

/// Asks for the run hook. Any thread; never blocks. Requests that pile up make one run.
void ble_service_enqueue_run(BleServiceObject* service);
/// Runs the hook if it is due, the service is ready and every value has been confirmed.
void ble_service_run(BleServiceObject* service);

/// Sets and sends one value. Any other thread; waits up to 250 ms for the one before it.
bool ble_service_write_data(BleServiceObject* service, size_t index, ByteView value);

/// Any thread. The callbacks run on the BLE thread, under the service's lock; an empty one clears,
/// and the old one is not running afterwards. Of two update callbacks the first stays.
void ble_service_register_update_callback(BleServiceObject* service, size_t index,
                                          BleUpdateCallback callback);
void ble_service_register_transmission_done_callback(BleServiceObject* service, size_t index,
                                                     BleTransmitDoneCallback callback);
