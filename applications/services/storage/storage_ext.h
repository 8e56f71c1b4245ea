/// The two volumes of the card, in FatFs's terms. Storage thread only.
#pragma once

#include "applications/services/storage/storage_i.h"
#include "vesk_hal/sdmmc.h"

FS_Error storage_ext_parse_error(FRESULT result);
BYTE storage_ext_open_mode(FS_AccessMode access, FS_OpenMode mode);
FileInfo storage_ext_file_info(const FILINFO& entry);

/// Links the volume to the next partition.
void storage_ext_init(StorageData& volume, uint8_t logical_unit_number);
VeskHalSdError storage_ext_init_bsp();

FS_Error storage_ext_mount(StorageData& volume);
FS_Error storage_ext_unmount(StorageData& volume);

/// Makes whichever kind of FAT suits the volume's size, and mounts it.
FS_Error storage_ext_format(StorageData& volume);

/// Gives the card two empty exFAT partitions: 256 MiB and the rest. FatFs mounts them at their
/// next use.
FS_Error storage_ext_mk_partititons();

/// In bytes. Either output may be null.
FS_Error storage_ext_space(StorageData& volume, uint64_t* total, uint64_t* free);
FS_Error storage_ext_info(StorageData& volume, SDInfo& info);
