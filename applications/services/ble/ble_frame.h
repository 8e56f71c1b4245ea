/// The frames of the link's BLE channel.
#pragma once

#include "lib/ble/ble.h"
#include "lib/bytes/bytes.h"

#include <optional>
#include <vector>

struct IntercomChannel;

inline constexpr size_t kBleFrameMaxSize = 1004;
inline constexpr size_t kBleStateSize = 19;

enum BleIntercomFrameSource : uint8_t {
    BleIntercomFrameSourceUnknown,
    BleIntercomFrameSourceSystem,
    BleIntercomFrameSourceService,
};

enum BleIntercomFrameType : uint8_t {
    BleIntercomFrameTypeUnknown,
    BleIntercomFrameTypeRequest,
    BleIntercomFrameTypeResponse,
};

struct BleIntercomFrameGeneric {
    bool result = false;
    uint8_t command = 0; ///< A `BleSystemCommand` or a `BleServiceCommandEnum`, by `source`.
    uint16_t service_index = 0;
    uint32_t num = 0; ///< The sending service's frame counter.
    BleIntercomFrameSource source = BleIntercomFrameSourceUnknown;
    BleIntercomFrameType frame_type = BleIntercomFrameTypeUnknown;
    std::vector<uint8_t> data = {};
};

/// Nothing if the frame is too long, shorter than it says, or of unknown source or type.
std::optional<BleIntercomFrameGeneric> ble_frame_parse(ByteView bytes);

/// True if the link has taken the frame, for which it has a second.
bool ble_frame_send(IntercomChannel* channel, const BleIntercomFrameGeneric& frame);

/// Nothing if the size or the status is wrong.
std::optional<BleState> ble_state_parse(ByteView data);

/// A record of a Service frame: a new value (Request), or its acknowledgement (Response).
struct BleCharacteristicData {
    uint16_t index = 0;
    BleIntercomFrameType frame_type = BleIntercomFrameTypeUnknown;
    uint32_t seq_num = 0;
    ByteView value = {};
};

using BleIntercomServiceData = std::vector<BleCharacteristicData>;

/// The values are views into `data`. Nothing if a record reaches beyond it.
std::optional<BleIntercomServiceData> ble_service_data_parse(ByteView data);
std::vector<uint8_t> ble_service_data_build(const BleIntercomServiceData& records);
