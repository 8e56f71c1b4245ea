#include "applications/services/ble/ble_characteristic.h"

#include <cinttypes>

namespace {

constexpr char TAG[] = "BleCharacteristic";

constexpr uint32_t kTransferTimeoutMs = 250;

bool store(BleCharacteristicObject* characteristic, ByteView value, BleCharacteristicState state) {
    const size_t max_size = characteristic->max_data_size;
    if (value.empty() || value.size() > (max_size ? max_size : UINT8_MAX)) {
        VESK_LOG_W(TAG, "%s - Unable to set data, wrong size!", characteristic->name);
        return false;
    }
    if (!characteristic->transfer_lock.acquire(0)) {
        VESK_LOG_W(TAG, "%s - Lock failed!", characteristic->name);
        return false;
    }
    if (max_size == 0) characteristic->max_data_size = value.size();
    characteristic->value.assign(value.begin(), value.end());
    characteristic->state = state;
    return true;
}

bool take_remote_value(BleCharacteristicObject* characteristic,
                       const BleCharacteristicData& record) {
    if (record.seq_num != characteristic->sequence_num) {
        VESK_LOG_W(TAG, "%s - sequence mismatch %" PRIu32 " != %" PRIu32, characteristic->name,
                   record.seq_num, characteristic->sequence_num);
    }
    if (!store(characteristic, record.value, BleCharacteristicStateModifiedRemote)) {
        VESK_LOG_W(TAG, "%s - remote set data failed!", characteristic->name);
        return false;
    }
    if (characteristic->on_update) characteristic->on_update(characteristic->value);
    return true;
}

} // namespace

void ble_characteristic_wait_for_transfer(BleCharacteristicObject* characteristic) {
    // Polled, because holding the lock even for a moment would turn away a value of the central's.
    const vesk::Deadline deadline{kTransferTimeoutMs};
    while (characteristic->transfer_lock.count() == 0 && !deadline.expired()) vesk_delay_tick(1);
}

bool ble_characteristic_set_data(BleCharacteristicObject* characteristic, ByteView value) {
    if (store(characteristic, value, BleCharacteristicStateModifiedLocal)) return true;
    VESK_LOG_W(TAG, "%s - local set data failed!", characteristic->name);
    return false;
}

bool ble_characteristic_is_modified(const BleCharacteristicObject* characteristic) {
    return characteristic->state == BleCharacteristicStateModifiedLocal ||
           characteristic->state == BleCharacteristicStateModifiedRemote;
}

BleCharacteristicData ble_characteristic_encode(BleCharacteristicObject* characteristic) {
    if (characteristic->state == BleCharacteristicStateModifiedRemote) {
        ble_characteristic_end_transfer(characteristic);
        return {characteristic->index, BleIntercomFrameTypeResponse,
                characteristic->sequence_num++};
    }
    vesk_check(characteristic->state == BleCharacteristicStateInit ||
               characteristic->state == BleCharacteristicStateModifiedLocal);
    characteristic->state = BleCharacteristicStateWaitResponse;
    return {characteristic->index, BleIntercomFrameTypeRequest, characteristic->sequence_num,
            characteristic->value};
}

bool ble_characteristic_decode(BleCharacteristicObject* characteristic,
                               const BleCharacteristicData& record) {
    if (record.frame_type == BleIntercomFrameTypeRequest &&
        characteristic->state == BleCharacteristicStateIdle) {
        return take_remote_value(characteristic, record);
    }
    if (record.frame_type == BleIntercomFrameTypeResponse &&
        characteristic->state == BleCharacteristicStateWaitResponse) {
        ++characteristic->sequence_num;
        ble_characteristic_end_transfer(characteristic);
        if (characteristic->on_transmit_done) characteristic->on_transmit_done();
        return true;
    }
    VESK_LOG_W(TAG, "%s - DECODE_ERROR!", characteristic->name);
    return false;
}

std::optional<BleCharacteristicData>
ble_characteristic_refusal(BleCharacteristicObject* characteristic,
                           const BleCharacteristicData& record) {
    if (record.frame_type != BleIntercomFrameTypeRequest ||
        characteristic->state != BleCharacteristicStateIdle) {
        return std::nullopt;
    }
    // Counted as a confirmation is, which the other side also counts.
    return BleCharacteristicData{characteristic->index, BleIntercomFrameTypeResponse,
                                 characteristic->sequence_num++};
}

void ble_characteristic_end_transfer(BleCharacteristicObject* characteristic) {
    characteristic->state = BleCharacteristicStateIdle;
    characteristic->transfer_lock.release();
}

void ble_characteristic_reset(BleCharacteristicObject* characteristic) {
    ble_characteristic_end_transfer(characteristic);
    characteristic->sequence_num = 0;
}
