#include "lib/toolbox/crc32_calc.h"

#include "lib/bytes/bytes.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;

// Four bits at a time: half the speed of the usual table for a sixteenth of its flash.
constexpr std::array<uint32_t, 16> kNibbleTable = [] {
    std::array<uint32_t, 16> table{};
    for (uint32_t nibble = 0; nibble < table.size(); ++nibble) {
        uint32_t crc = nibble;
        for (int bit = 0; bit < 4; ++bit) crc = (crc >> 1) ^ (crc & 1 ? kPolynomial : 0);
        table[nibble] = crc;
    }
    return table;
}();

} // namespace

uint32_t crc32_calc_buffer(uint32_t crc, const void* buffer, size_t size) {
    crc = ~crc;
    for (const uint8_t byte : byte_view(buffer, size)) {
        crc = (crc >> 4) ^ kNibbleTable[(crc ^ byte) & 0x0F];
        crc = (crc >> 4) ^ kNibbleTable[(crc ^ (byte >> 4)) & 0x0F];
    }
    return ~crc;
}
