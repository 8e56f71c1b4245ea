/*
 * Joins FatFs's disk layer to the block calls of the card. fatfs_init() hands out volume paths in
 * the order of its calls, VolToPart ties each volume to a partition of drive 0, and FatFs's
 * requests pass through the disk functions and one driver table to the card. FatFs adds the
 * partition's offset itself, so sectors count from the start of the card and the drive number can
 * be ignored.
 */
#include "targets/q17/fatfs/fatfs.h"

#include "vesk_hal/sdmmc.h"

#include <cstring>

namespace {

constexpr uint32_t kTransferTimeoutMs = 10000;

// Zero means ready; with STA_NOINIT set, FatFs refuses to work on the volume.
DSTATUS driver_status(BYTE) {
    return vesk_hal_sd_alive() ? 0 : STA_NOINIT;
}

/// FatFs calls this before every mount, also after a failed transfer: a dead card must stay dead.
DSTATUS driver_initialize(BYTE drive) {
    return driver_status(drive);
}

// The kind of card error is lost here: FatFs sees RES_ERROR for all of them and reports
// FR_DISK_ERR.
DRESULT result_of(VeskHalSdError error) {
    return error == VeskHalSdErrorNone ? RES_OK : RES_ERROR;
}

DRESULT driver_read(BYTE, BYTE* buffer, LBA_t sector, UINT count) {
    return result_of(vesk_hal_sdmmc_read_blocks(buffer, sector, count, kTransferTimeoutMs));
}

DRESULT driver_write(BYTE, const BYTE* buffer, LBA_t sector, UINT count) {
    return result_of(vesk_hal_sdmmc_write_blocks(buffer, sector, count, kTransferTimeoutMs));
}

DRESULT driver_ioctl(BYTE, BYTE command, void* result) {
    VeskHalSdInfo card;
    // Asked before the command is looked at, so even a sync yields RES_NOTRDY when the card gives
    // no information.
    if (vesk_hal_sdmmc_get_card_info(&card) != VeskHalSdErrorNone) return RES_NOTRDY;
    switch (command) {
    case CTRL_SYNC: // Every write is complete when it returns.
        return RES_OK;
    case GET_SECTOR_COUNT: *static_cast<LBA_t*>(result) = card.logical_block_count; return RES_OK;
    // FatFs fixes the width of the result for each command: LBA_t, WORD or DWORD. A wider write
    // would run over the caller's variable.
    case GET_SECTOR_SIZE:
        *static_cast<WORD*>(result) = static_cast<WORD>(card.logical_block_size);
        return RES_OK;
    case GET_BLOCK_SIZE: // FatFs takes this as a count of sectors, and aligns a new volume to it.
        *static_cast<DWORD*>(result) = card.logical_block_size;
        return RES_OK;
    default: return RES_PARERR;
    }
}

struct DiskDriver {
    DSTATUS (*initialize)(BYTE drive);
    DSTATUS (*status)(BYTE drive);
    DRESULT (*read)(BYTE drive, BYTE* buffer, LBA_t sector, UINT count);
    DRESULT (*write)(BYTE drive, const BYTE* buffer, LBA_t sector, UINT count);
    DRESULT (*ioctl)(BYTE drive, BYTE command, void* result);
};

constexpr DiskDriver sd_fatfs_driver{driver_initialize, driver_status, driver_read, driver_write,
                                     driver_ioctl};

unsigned linked_volumes = 0;

} // namespace

void fatfs_init(char path[FATFS_PATH_SIZE], uint8_t /*logical_unit_number*/) {
    if (linked_volumes < FF_VOLUMES) {
        // The copy brings the terminator along; then the digit is replaced, '0' for the first call
        // and '1' for the second.
        std::memcpy(path, "0:/", FATFS_PATH_SIZE);
        path[0] = static_cast<char>('0' + linked_volumes++);
    }
}

// What FatFs expects its user to supply.

PARTITION VolToPart[FF_VOLUMES] = {{0, 1}, {0, 2}};

DSTATUS disk_initialize(BYTE drive) {
    return sd_fatfs_driver.initialize(drive);
}

DSTATUS disk_status(BYTE drive) {
    return sd_fatfs_driver.status(drive);
}

DRESULT disk_read(BYTE drive, BYTE* buffer, LBA_t sector, UINT count) {
    return sd_fatfs_driver.read(drive, buffer, sector, count);
}

DRESULT disk_write(BYTE drive, const BYTE* buffer, LBA_t sector, UINT count) {
    return sd_fatfs_driver.write(drive, buffer, sector, count);
}

DRESULT disk_ioctl(BYTE drive, BYTE command, void* result) {
    return sd_fatfs_driver.ioctl(drive, command, result);
}
