#include "applications/services/ble/ble_service.h"

#include <algorithm>

namespace {

constexpr char TAG[] = "BleService";

BleCharacteristicObject* characteristic_at(BleServiceObject* service, size_t index) {
    vesk_check(index < service->characteristics.size());
    return &service->characteristics[index];
}

bool send_records(BleServiceObject* service, BleServiceCommandEnum command,
                  BleIntercomFrameType frame_type, const BleIntercomServiceData& records,
                  bool result = true) {
    if (ble_frame_send(service->channel, {.result = result,
                                          .command = command,
                                          .service_index = service->config.index,
                                          .num = service->sequence_num,
                                          .source = BleIntercomFrameSourceService,
                                          .frame_type = frame_type,
                                          .data = ble_service_data_build(records)})) {
        ++service->sequence_num;
        return true;
    }
    service->error = "Unable to send data via intercom";
    return false;
}

/// Init carries every characteristic, Update only the modified ones.
bool ble_service_send_data(BleServiceObject* service, BleServiceCommandEnum command,
                           BleIntercomFrameType frame_type) {
    BleIntercomServiceData records;
    for (BleCharacteristicObject& characteristic : service->characteristics) {
        if (command == BleServiceCommandInit || ble_characteristic_is_modified(&characteristic)) {
            records.push_back(ble_characteristic_encode(&characteristic));
        }
    }
    if (records.empty() || send_records(service, command, frame_type, records)) return true;
    for (const BleCharacteristicData& record : records) {
        ble_characteristic_end_transfer(characteristic_at(service, record.index));
    }
    return false;
}

/// Takes every record that it can; `refused` gets the answers to the values it could not take.
bool decode_records(BleServiceObject* service, ByteView data, BleIntercomServiceData& refused) {
    const auto records = ble_service_data_parse(data);
    if (!records) return false;
    bool is_whole = true;
    for (const BleCharacteristicData& record : *records) {
        if (record.index >= service->characteristics.size()) {
            is_whole = false;
            continue;
        }
        BleCharacteristicObject* const characteristic = characteristic_at(service, record.index);
        if (ble_characteristic_decode(characteristic, record)) continue;
        is_whole = false;
        if (const auto refusal = ble_characteristic_refusal(characteristic, record)) {
            refused.push_back(*refusal);
        }
    }
    return is_whole;
}

bool awaits_confirmation(const BleServiceObject* service) {
    return std::any_of(service->characteristics.begin(), service->characteristics.end(),
                       [](const BleCharacteristicObject& characteristic) {
                           return characteristic.state == BleCharacteristicStateWaitResponse;
                       });
}

} // namespace

BleServiceObject::BleServiceObject(const BleServiceConfig& config, std::function<void()> wake)
    : config{config}, wake{std::move(wake)} {
    for (uint16_t index = 0; index < config.characteristics.size(); ++index) {
        characteristics.emplace_back(index, config.characteristics[index]);
    }
}

bool ble_service_init(BleServiceObject* service, IntercomChannel* channel) {
    const vesk::Lock lock{service->lock};
    service->channel = channel;
    if (service->config.init && !service->config.init(service)) return false;
    return ble_service_send_data(service, BleServiceCommandInit, BleIntercomFrameTypeRequest);
}

void ble_service_deinit(BleServiceObject* service) {
    const vesk::Lock lock{service->lock};
    for (BleCharacteristicObject& characteristic : service->characteristics) {
        ble_characteristic_reset(&characteristic);
    }
    service->ready = false;
}

bool ble_service_process(BleServiceObject* service, const BleIntercomFrameGeneric& frame) {
    const vesk::Lock lock{service->lock};
    if (!frame.result) {
        service->error =
            vesk::format("Error, frame_type: %d, cmd: %d", frame.frame_type, frame.command);
        return false;
    }

    switch (frame.command) {
    case BleServiceCommandInit: {
        BleIntercomServiceData refused;
        if (!decode_records(service, frame.data, refused)) VESK_LOG_W(TAG, "Update command error");
        service->ready = true;
        return true;
    }
    case BleServiceCommandUpdate: {
        BleIntercomServiceData refused;
        if (!decode_records(service, frame.data, refused)) {
            VESK_LOG_W(TAG, "%s - update decode error", service->config.name);
        }
        ble_service_send_data(service, BleServiceCommandUpdate, BleIntercomFrameTypeResponse);
        // A frame that failed carries the answers to the values that were refused.
        if (!refused.empty()) {
            send_records(service, BleServiceCommandUpdate, BleIntercomFrameTypeResponse, refused,
                         false);
        }
        return false;
    }
    case BleServiceCommandDeinit:
    case BleServiceCommandRun: return false;
    default: vesk_crash("Unknown command");
    }
}

void ble_service_enqueue_run(BleServiceObject* service) {
    service->is_run_due = true;
    service->wake();
}

void ble_service_run(BleServiceObject* service) {
    if (!service->is_run_due) return;
    const vesk::Lock lock{service->lock};
    if (!service->ready || awaits_confirmation(service)) return;
    service->is_run_due = false;
    if (!service->config.run(service)) VESK_LOG_W(TAG, "%s - run error", service->config.name);
    ble_service_send_data(service, BleServiceCommandUpdate, BleIntercomFrameTypeRequest);
}

bool ble_service_write_data(BleServiceObject* service, size_t index, ByteView value) {
    vesk_check(!value.empty());
    BleCharacteristicObject* const characteristic = characteristic_at(service, index);
    ble_characteristic_wait_for_transfer(characteristic);

    const vesk::Lock lock{service->lock};
    return service->ready && ble_characteristic_set_data(characteristic, value) &&
           ble_service_send_data(service, BleServiceCommandUpdate, BleIntercomFrameTypeRequest);
}

void ble_service_register_update_callback(BleServiceObject* service, size_t index,
                                          BleUpdateCallback callback) {
    const vesk::Lock lock{service->lock};
    BleUpdateCallback& current = characteristic_at(service, index)->on_update;
    if (!current || !callback) current = std::move(callback);
}

void ble_service_register_transmission_done_callback(BleServiceObject* service, size_t index,
                                                     BleTransmitDoneCallback callback) {
    const vesk::Lock lock{service->lock};
    characteristic_at(service, index)->on_transmit_done = std::move(callback);
}
