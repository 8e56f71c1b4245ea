/// One mirrored value. It crosses the link as a Request and is confirmed by a Response; until then
/// the characteristic takes no other. Use it under its service's lock, except where noted.
#pragma once

#include "applications/services/ble/ble_frame.h"

#include <functional>
#include <optional>

enum BleCharacteristicState : uint8_t {
    BleCharacteristicStateInit,
    BleCharacteristicStateIdle,
    BleCharacteristicStateModifiedLocal,
    BleCharacteristicStateModifiedRemote,
    BleCharacteristicStateWaitResponse,
};

/// The central has written `value`.
using BleUpdateCallback = std::function<void(ByteView value)>;
/// The other side has taken our value.
using BleTransmitDoneCallback = std::function<void()>;

struct BleCharacteristicConfig {
    const char* name;
    /// Also the largest value; with 0, the first value sets that.
    uint8_t initial_size;
};

struct BleCharacteristicObject {
    BleCharacteristicObject(uint16_t index, const BleCharacteristicConfig& config)
        : index{index}, name{config.name}, max_data_size{config.initial_size},
          value(config.initial_size) {}

    uint16_t index;
    const char* name;
    size_t max_data_size;
    std::vector<uint8_t> value;

    BleCharacteristicState state = BleCharacteristicStateInit;
    uint32_t sequence_num = 0;
    vesk::Semaphore transfer_lock{1, 1}; ///< Taken from the setting of a value to its confirmation.

    BleUpdateCallback on_update;
    BleTransmitDoneCallback on_transmit_done;
};

/// Gives the value in flight 250 ms to be confirmed. Call it without the service's lock, which the
/// confirmation needs.
void ble_characteristic_wait_for_transfer(BleCharacteristicObject* characteristic);

/// Sets a local value. Refused if it is empty or too long, or while another is in flight.
bool ble_characteristic_set_data(BleCharacteristicObject* characteristic, ByteView value);

bool ble_characteristic_is_modified(const BleCharacteristicObject* characteristic);

/// The record that a new or modified characteristic owes the other side.
BleCharacteristicData ble_characteristic_encode(BleCharacteristicObject* characteristic);
bool ble_characteristic_decode(BleCharacteristicObject* characteristic,
                               const BleCharacteristicData& record);

/// The Response that refuses a value of the central's that `ble_characteristic_decode` could not
/// take, such as one too long for it, so that the central hears at once. Nothing for a record of
/// another kind, which no central waits for.
std::optional<BleCharacteristicData>
ble_characteristic_refusal(BleCharacteristicObject* characteristic,
                           const BleCharacteristicData& record);

/// Makes way for the next value, whatever has become of the one in flight.
void ble_characteristic_end_transfer(BleCharacteristicObject* characteristic);
void ble_characteristic_reset(BleCharacteristicObject* characteristic);
