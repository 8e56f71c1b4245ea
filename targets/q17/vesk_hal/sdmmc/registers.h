/// Decodes the card's registers. Pure; the bit positions are those of the SD and eMMC standards.
#pragma once

#include "vesk_hal/sdmmc/command.h"

namespace sdmmc {

/// The fields of the CSD that give the capacity.
struct CardCSDInfo {
    uint32_t device_size = 0;
    uint8_t read_block_length = 0; ///< As a power of two.
    uint8_t device_size_multiplier = 0;
};

/// The SD status.
struct CardStatus {
    uint8_t data_bus_width = 0;
    bool secured_mode = false;
    uint16_t card_type = 0;
    uint32_t protected_area_size = 0;
    uint8_t speed_class = 0;
    uint8_t performance_move = 0;
    uint8_t allocation_unit_size = 0;
    uint16_t erase_size = 0;
    uint8_t erase_timeout = 0;
    uint8_t erase_offset = 0;
    uint8_t uhs_speed_grade = 0;
    uint8_t uhs_allocation_unit_size = 0;
    uint8_t video_speed_class = 0;
};

constexpr size_t kSdStatusSize = 64;

using CardExtendedCSDRegister = std::array<uint8_t, 512>;

/// Byte offsets in the EXT_CSD.
enum ExtCsdField : uint8_t {
    BUS_WIDTH = 183,
    HS_TIMING = 185,
    POWER_CLASS = 187,
    DEVICE_TYPE = 196,
    PWR_CL_52_195 = 200,
    PWR_CL_26_195 = 201,
    SEC_COUNT = 212,
    PWR_CL_DDR_52_195 = 238,
};

CardCSDInfo sdmmc_parse_csd(const CardRegister& csd, VeskHalSdType type);

/// Fills in the identity and the size of a card whose `type` is set. An eMMC's CID is read in the
/// SD layout too.
void sdmmc_parse_info(VeskHalSdInfo& info, const CardRegister& cid, const CardCSDInfo& csd,
                      const CardExtendedCSDRegister& ext_csd);

CardStatus sdmmc_parse_status(std::span<const uint8_t, kSdStatusSize> bytes);

} // namespace sdmmc
