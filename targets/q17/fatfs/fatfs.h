/// Connects FatFs to the card: volume "0:/" is its first partition, "1:/" its second.
///
/// FatFs has no locks, so only one thread may use it. That thread starts the card with
/// vesk_hal_sdmmc_init_card() before it mounts.
#pragma once

#include <ff.h>

// This header relies on the types of ff.h.
#include <diskio.h>

#include <cstdint>

/// "0:/" with its terminator.
constexpr unsigned FATFS_PATH_SIZE = 4;

/// Links the card to the next free FatFs volume and writes that volume's path. A third call does
/// nothing. Both volumes are on one card, so the unit number selects nothing.
void fatfs_init(char path[FATFS_PATH_SIZE], uint8_t logical_unit_number);
