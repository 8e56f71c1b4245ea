/// FatFs settings, shared by the firmware and the card image tool.
#pragma once

#define FFCONF_DEF 80286 // The revision of FatFs that these settings are for: R0.15.

// One card with two partitions of 512-byte sectors, in any of the FAT formats.
#define FF_VOLUMES 2
#define FF_MULTI_PARTITION 1
#define FF_STR_VOLUME_ID 0
#define FF_MIN_SS 512
#define FF_MAX_SS 512
#define FF_LBA64 0
#define FF_FS_EXFAT 1

// Long names in UTF-8. Only one thread calls FatFs, so its name buffer can be static.
#define FF_USE_LFN 1
#define FF_LFN_UNICODE 2
#define FF_MAX_LFN 255
#define FF_LFN_BUF 255
#define FF_SFN_BUF 34
#define FF_CODE_PAGE 437
#define FF_FS_RPATH 0

// The storage service serialises the calls and arbitrates between open handles.
#define FF_FS_REENTRANT 0
#define FF_FS_LOCK 0

// No clock: everything is stamped 2024-02-23 00:00:00.
#define FF_FS_NORTC 1
#define FF_NORTC_YEAR 2024
#define FF_NORTC_MON 2
#define FF_NORTC_MDAY 23

#define FF_FS_READONLY 0
#define FF_FS_MINIMIZE 0
#define FF_FS_TINY 0
#define FF_FS_NOFSINFO 0
#define FF_USE_MKFS 1
#define FF_USE_LABEL 1
#define FF_USE_CHMOD 0
#define FF_USE_EXPAND 0
#define FF_USE_FASTSEEK 0
#define FF_USE_FIND 0
#define FF_USE_FORWARD 0
#define FF_USE_STRFUNC 0
#define FF_USE_TRIM 0
