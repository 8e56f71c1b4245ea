/// The storage card, an eMMC chip or an SD card, as an array of 512-byte blocks.
///
/// The driver takes no lock: only the storage thread uses it, or the boot path before the scheduler
/// starts. Every call blocks until the card has answered or its time limit has passed.
#pragma once

#include <cstdint>

constexpr uint32_t VESK_HAL_SD_BLOCK_SIZE = 512;

enum VeskHalSdType : uint8_t {
    VeskHalSdTypeSC,
    VeskHalSdTypeHCXC,
    VeskHalSdTypeMMCLowCapacity,
    VeskHalSdTypeMMCHighCapacity,
};

enum VeskHalSdVersion : uint8_t { VeskHalSdVersion1, VeskHalSdVersion2 };

enum VeskHalSdSpeed : uint8_t { VeskHalSdSpeedNormal, VeskHalSdSpeedHigh, VeskHalSdSpeedUltraHigh };

struct VeskHalSdInfo {
    uint32_t logical_block_count = 0;
    uint32_t logical_block_size = 0;
    VeskHalSdVersion version = VeskHalSdVersion1;
    VeskHalSdType type = VeskHalSdTypeSC;
    VeskHalSdSpeed speed = VeskHalSdSpeedNormal;
    uint8_t manufacturer_id = 0;
    char oem_id[3] = {};
    char product_name[6] = {};
    uint8_t product_revision_major = 0;
    uint8_t product_revision_minor = 0;
    uint32_t product_serial_number = 0;
    uint8_t manufacturing_month = 0;
    uint16_t manufacturing_year = 0;
};

enum VeskHalSdError : uint8_t {
    VeskHalSdErrorNone,
    VeskHalSdErrorDataCrcFail,
    VeskHalSdErrorDataTimeout,
    VeskHalSdErrorTxUnderrun,
    VeskHalSdErrorRxOverrun,
    VeskHalSdErrorAddrMisaligned,
    VeskHalSdErrorBlockLenErr,
    VeskHalSdErrorEraseSeqErr,
    VeskHalSdErrorBadEraseParam,
    VeskHalSdErrorWriteProtViolation,
    VeskHalSdErrorLockUnlockFailed,
    VeskHalSdErrorComCrcFailed,
    VeskHalSdErrorIllegalCmd,
    VeskHalSdErrorCardEccFailed,
    VeskHalSdErrorCcErr,
    VeskHalSdErrorGeneralUnknownErr,
    VeskHalSdErrorStreamReadUnderrun,
    VeskHalSdErrorStreamWriteOverrun,
    VeskHalSdErrorCidCsdOverwrite,
    VeskHalSdErrorWpEraseSkip,
    VeskHalSdErrorCardEccDisabled,
    VeskHalSdErrorEraseReset,
    VeskHalSdErrorAkeSeqErr,
    VeskHalSdErrorInvalidVoltRange,
    VeskHalSdErrorAddrOutOfRange,
    VeskHalSdErrorRequestNotApplicable,
    VeskHalSdErrorParam,
    VeskHalSdErrorUnsupportedFeature,
    VeskHalSdErrorBusy,
    VeskHalSdErrorDma,
    VeskHalSdErrorTimeout,
    VeskHalSdErrorCardAbsent,
    VeskHalSdErrorOther,
};

/// With `have_rtos` a transfer sleeps on an event flag; without, it polls.
void vesk_hal_sdmmc_init(bool have_rtos);

/// Powers and identifies the card, and brings the bus to its working width and speed.
VeskHalSdError vesk_hal_sdmmc_init_card();

/// True from a successful card start until a transfer fails.
bool vesk_hal_sd_alive();

VeskHalSdError vesk_hal_sdmmc_get_card_info(VeskHalSdInfo* info);

/// Moves `count` blocks from block `address` on. A buffer aligned to 4 bytes takes one transfer,
/// any other one transfer a block; `timeout_ms` applies to each. Whatever the result, the buffer is
/// not touched after the return.
VeskHalSdError vesk_hal_sdmmc_read_blocks(uint8_t* buffer, uint32_t address, uint32_t count,
                                          uint32_t timeout_ms);

/// Likewise. Success means that the card has finished programming.
VeskHalSdError vesk_hal_sdmmc_write_blocks(const uint8_t* buffer, uint32_t address, uint32_t count,
                                           uint32_t timeout_ms);
