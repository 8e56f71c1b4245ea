/// The frame on the wire: channel (u8), data size (u16), 1019 data bytes, CRC-16 (u16).
#pragma once

#include <array>

#include "applications/services/intercom/intercom.h"
#include "lib/bytes/bytes.h"

using IntercomFrame = std::array<uint8_t, 1024>;

struct IntercomFrameFields {
    uint8_t channel_id;
    uint16_t data_size; ///< As received, so possibly more than `data` holds.
    ByteView data;      ///< The whole field.
    uint16_t check;
};

IntercomFrameFields intercom_frame_parse(const IntercomFrame& frame);
bool intercom_frame_is_valid(const IntercomFrame& frame);

/// Takes as much of `data` as fits and returns how much that was. The rest of the field stays.
size_t intercom_build_frame(IntercomFrame& frame, IntercomChannelId channel_id, ByteView data);

/// Polynomial 0x0007, starting from 0, most significant bit first.
uint16_t intercom_frame_get_checksum(ByteView covered);

void intercom_dump_frame(const IntercomFrame& frame);
