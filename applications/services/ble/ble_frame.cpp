#include "applications/services/ble/ble_frame.h"

#include "applications/services/intercom/intercom.h"
#include "lib/toolbox/text.h"

namespace {

constexpr size_t kFrameHeaderSize = 14;
constexpr size_t kRecordHeaderSize = 9;
constexpr uint32_t kSendTimeoutMs = 1000;

} // namespace

std::optional<BleIntercomFrameGeneric> ble_frame_parse(ByteView bytes) {
    ByteReader reader{bytes};
    BleIntercomFrameGeneric frame{.result = reader.u8() != 0,
                                  .command = reader.u8(),
                                  .service_index = reader.u16(),
                                  .num = reader.u32(),
                                  .source = BleIntercomFrameSource{reader.u8()},
                                  .frame_type = BleIntercomFrameType{reader.u8()}};
    const ByteView data = reader.bytes(reader.u32());
    const bool is_known = (frame.source == BleIntercomFrameSourceSystem ||
                           frame.source == BleIntercomFrameSourceService) &&
                          (frame.frame_type == BleIntercomFrameTypeRequest ||
                           frame.frame_type == BleIntercomFrameTypeResponse);
    if (!reader.ok() || !is_known || bytes.size() > kBleFrameMaxSize) return {};
    frame.data.assign(data.begin(), data.end());
    return frame;
}

bool ble_frame_send(IntercomChannel* channel, const BleIntercomFrameGeneric& frame) {
    std::vector<uint8_t> bytes(kFrameHeaderSize + frame.data.size());
    vesk_check(bytes.size() <= kBleFrameMaxSize);
    ByteWriter{bytes}
        .u8(frame.result)
        .u8(frame.command)
        .u16(frame.service_index)
        .u32(frame.num)
        .u8(frame.source)
        .u8(frame.frame_type)
        .u32(static_cast<uint32_t>(frame.data.size()))
        .bytes(frame.data);
    return intercom_tx(channel, bytes.data(), bytes.size(), kSendTimeoutMs) == bytes.size();
}

std::optional<BleState> ble_state_parse(ByteView data) {
    ByteReader reader{data};
    BleState state{BleServiceStatus{reader.u8()}};
    text_copy(state.remote_device_address, reader.text(sizeof state.remote_device_address));
    if (data.size() != kBleStateSize || state.status >= BleServiceStatusCount) return {};
    return state;
}

std::optional<BleIntercomServiceData> ble_service_data_parse(ByteView data) {
    ByteReader reader{data};
    BleIntercomServiceData records;
    for (uint32_t count = reader.u32(); count > 0 && reader.ok(); --count) {
        const uint16_t index = reader.u16();
        const uint16_t size = reader.u16();
        records.push_back(
            {index, BleIntercomFrameType{reader.u8()}, reader.u32(), reader.bytes(size)});
    }
    if (!reader.ok()) return {};
    return records;
}

std::vector<uint8_t> ble_service_data_build(const BleIntercomServiceData& records) {
    size_t size = sizeof(uint32_t);
    for (const auto& record : records) size += kRecordHeaderSize + record.value.size();

    std::vector<uint8_t> data(size);
    ByteWriter writer{data};
    writer.u32(static_cast<uint32_t>(records.size()));
    for (const auto& record : records) {
        writer.u16(record.index)
            .u16(static_cast<uint16_t>(record.value.size()))
            .u8(record.frame_type)
            .u32(record.seq_num)
            .bytes(record.value);
    }
    return data;
}
