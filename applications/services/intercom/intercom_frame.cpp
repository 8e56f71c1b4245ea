#include "applications/services/intercom/intercom_frame.h"

#include <algorithm>

namespace {

constexpr size_t kHeaderSize = 3;
constexpr size_t kDumpBytesPerLine = 32;

} // namespace

uint16_t intercom_frame_get_checksum(ByteView covered) {
    uint16_t crc = 0;
    for (const uint8_t byte : covered) {
        // With so sparse a polynomial, three shifts do the work of a table.
        const unsigned top = byte ^ (crc >> 8);
        crc = static_cast<uint16_t>(crc << 8 ^ top ^ top << 1 ^ top << 2);
    }
    return crc;
}

IntercomFrameFields intercom_frame_parse(const IntercomFrame& frame) {
    ByteReader reader{frame};
    return {reader.u8(), reader.u16(), reader.bytes(kIntercomFrameDataSize), reader.u16()};
}

bool intercom_frame_is_valid(const IntercomFrame& frame) {
    const IntercomFrameFields fields = intercom_frame_parse(frame);
    return fields.data_size <= kIntercomFrameDataSize &&
           fields.check ==
               intercom_frame_get_checksum({frame.data(), kHeaderSize + fields.data_size});
}

size_t intercom_build_frame(IntercomFrame& frame, IntercomChannelId channel_id, ByteView data) {
    const size_t size = std::min(data.size(), kIntercomFrameDataSize);
    ByteWriter writer{frame};
    writer.u8(channel_id).u16(static_cast<uint16_t>(size)).bytes(data.first(size));
    ByteWriter{ByteSpan{frame}.last(2)}.u16(intercom_frame_get_checksum(writer.written()));
    return size;
}

void intercom_dump_frame(const IntercomFrame& frame) {
    const IntercomFrameFields fields = intercom_frame_parse(frame);
    std::string text =
        vesk::format("chan : %hhu\r\nsize : %hu\r\ndata : ", fields.channel_id, fields.data_size);
    for (size_t i = 0; i < fields.data.size(); ++i) {
        text += vesk::format("%s%02X ", i % kDumpBytesPerLine == 0 ? "\r\n" : "", fields.data[i]);
    }
    text += vesk::format("\r\ncheck: 0x%04X\r\n", fields.check);
    vesk_log_puts(text.c_str());
}
