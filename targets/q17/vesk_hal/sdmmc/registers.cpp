/*
 * Cuts the raw registers of a card into plain fields and works out its capacity. Each parser names
 * bit ranges as the standards number them, and field() finds them in an array of words or bytes.
 * The card type must be known first: it selects the CSD layout in sdmmc_parse_csd() and the
 * capacity formula that sdmmc_parse_info() uses.
 */
#include "vesk_hal/sdmmc/registers.h"

#include <limits>

#include "lib/bytes/bytes.h"
#include "lib/vesk/check.h"

namespace sdmmc {
namespace {

/// Bits `high` down to `low` of a register that arrived most significant word first.
template <class T = uint8_t, class Words>
T field(const Words& words, unsigned high, unsigned low) {
    // The element type sets the word size, so the same code serves the 32-bit words of a CID and
    // the bytes of the SD status. Bit 127 of a CID is the top bit of word 0; bit 511 of the status
    // is the top bit of byte 0.
    constexpr unsigned kWordBits = std::numeric_limits<typename Words::value_type>::digits;
    uint32_t value = 0;
    // Going bit by bit lets a field cross words, as bits 73 to 62 of the CSD do.
    for (unsigned bit = high + 1; bit-- > low;) {
        const uint32_t word = words[words.size() - 1 - bit / kWordBits];
        value = value << 1 | (word >> bit % kWordBits & 1);
    }
    return static_cast<T>(value);
}

/// Leaves the last element, the terminator, alone.
void read_text(std::span<char> text, const CardRegister& cid, unsigned high) {
    for (char& character : text.first(text.size() - 1)) {
        character = field<char>(cid, high, high - 7);
        high -= 8;
    }
}

uint32_t block_count(VeskHalSdType type, const CardCSDInfo& csd,
                     const CardExtendedCSDRegister& ext_csd) {
    switch (type) {
    case VeskHalSdTypeSC:
    case VeskHalSdTypeMMCLowCapacity:
        // For example, device size 4095, multiplier 7 and block length 10 give 4096 << 9 = 2097152
        // blocks of 1024 bytes, or 4194304 of 512.
        return ((csd.device_size + 1) << (csd.device_size_multiplier + 2)) *
               ((1U << csd.read_block_length) / VESK_HAL_SD_BLOCK_SIZE);
    // The size counts units of 512 KiB, which is 1024 blocks: 67583 stands for 33 GiB.
    case VeskHalSdTypeHCXC: return (csd.device_size + 1) * 1024;
    case VeskHalSdTypeMMCHighCapacity:
        return ByteReader{std::span{ext_csd}.subspan(SEC_COUNT)}.u32();
    }
    vesk_crash("Unknown SD/MMC type");
}

} // namespace

CardCSDInfo sdmmc_parse_csd(const CardRegister& csd, VeskHalSdType type) {
    const uint8_t read_block_length = field(csd, 83, 80);
    // This layout has a wider size and no multiplier. A high capacity eMMC takes the other path,
    // but block_count() ignores the result and uses SEC_COUNT.
    if (type == VeskHalSdTypeHCXC) return {field<uint32_t>(csd, 69, 48), read_block_length, 0};
    return {field<uint32_t>(csd, 73, 62), read_block_length, field(csd, 49, 47)};
}

void sdmmc_parse_info(VeskHalSdInfo& info, const CardRegister& cid, const CardCSDInfo& csd,
                      const CardExtendedCSDRegister& ext_csd) {
    info.logical_block_count = block_count(info.type, csd, ext_csd);
    info.logical_block_size = VESK_HAL_SD_BLOCK_SIZE;
    info.manufacturer_id = field(cid, 127, 120);
    read_text(info.oem_id, cid, 119);
    read_text(info.product_name, cid, 103);
    info.product_revision_major = field(cid, 63, 60);
    info.product_revision_minor = field(cid, 59, 56);
    info.product_serial_number = field<uint32_t>(cid, 55, 24);
    info.manufacturing_year = static_cast<uint16_t>(2000 + field(cid, 19, 12));
    info.manufacturing_month = field(cid, 11, 8);
}

CardStatus sdmmc_parse_status(std::span<const uint8_t, kSdStatusSize> bytes) {
    return {
        .data_bus_width = field(bytes, 511, 510),
        .secured_mode = field<bool>(bytes, 509, 509),
        .card_type = field<uint16_t>(bytes, 495, 480),
        .protected_area_size = field<uint32_t>(bytes, 479, 448),
        .speed_class = field(bytes, 447, 440),
        .performance_move = field(bytes, 439, 432),
        .allocation_unit_size = field(bytes, 431, 428),
        .erase_size = field<uint16_t>(bytes, 423, 408),
        .erase_timeout = field(bytes, 407, 402),
        .erase_offset = field(bytes, 401, 400),
        .uhs_speed_grade = field(bytes, 399, 396),
        .uhs_allocation_unit_size = field(bytes, 395, 392),
        .video_speed_class = field(bytes, 391, 384),
    };
}

} // namespace sdmmc
