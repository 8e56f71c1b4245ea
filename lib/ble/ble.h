/// The co-processor's Bluetooth LE radio (record "ble"): the client interface of
/// applications/services/ble, which implements it.
///
/// Each operation blocks until the co-processor has answered, so make none from a subscriber:
/// those run on the BLE thread. All fail before the link is up, and for good after an error.
#pragma once

#include "lib/vesk/vesk.h"

#include <cstdint>

enum BleServiceStatus : uint8_t {
    BleServiceStatusReset,
    BleServiceStatusInitialization,
    BleServiceStatusReady,       ///< The radio is off.
    BleServiceStatusAdvertising, ///< Any central may pair.
    BleServiceStatusConnectable, ///< Paired, and waiting for that central.
    BleServiceStatusConnected,
    BleServiceStatusError,
    BleServiceStatusCount,
};

struct BleState {
    BleServiceStatus status = BleServiceStatusReset;
    char remote_device_address[18] = {}; ///< The connected central's; always terminated.
};

struct Ble;

int32_t ble_srv(void* context);

/// Pub/sub of `BleState`, on every change. Does not block.
VeskPubSub* ble_get_pubsub(Ble* ble);

/// The status as last known, for a subscriber that comes late. Does not block.
BleServiceStatus ble_get_last_status(Ble* ble);

/// Fills `out` whenever the co-processor has answered, even if that was with a failure.
bool ble_get_state(Ble* ble, BleState* out);

/// Switch the radio on and off. The choice is kept over a restart.
bool ble_start(Ble* ble);
bool ble_stop(Ble* ble);

/// Forgets the paired central. False unless the status is Connectable or Connected.
bool ble_forget(Ble* ble);
