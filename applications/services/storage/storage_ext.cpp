#include "applications/services/storage/storage_ext.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char TAG[] = "StorageExt";
constexpr char kLabel[] = "Korvel SD";

constexpr UINT kSectorSize = FF_MAX_SS;
constexpr LBA_t kBackupSectors = 524288;
/// The smallest exFAT volume, and the track that the partition table takes.
constexpr LBA_t kLeastOtherSectors = 4096 + 63;

FRESULT make_filesystem(const char* drive, BYTE formats) {
    std::vector<BYTE> work(kSectorSize);
    MKFS_PARM options{};
    options.fmt = formats;
    return f_mkfs(drive, &options, work.data(), kSectorSize);
}

FRESULT sd_format_card(StorageData& volume) {
    const std::string drive = volume.data.path;
    volume.status = StorageStatusNotAccessible;
    if (const FRESULT result = make_filesystem(drive.c_str(), FM_ANY)) return result;

    volume.status = StorageStatusNoFS;
    // A volume that never mounted is unknown to FatFs, which could not label it.
    f_mount(&volume.data.fs, drive.c_str(), 0);
    // With the drive's slash the label would be invalid.
    if (const FRESULT result = f_setlabel((drive.substr(0, 2) + kLabel).c_str())) return result;

    volume.status = StorageStatusNotMounted;
    if (const FRESULT result = f_mount(&volume.data.fs, drive.c_str(), 1)) return result;
    volume.status = StorageStatusOK;
    return FR_OK;
}

struct SectorCounts {
    uint64_t total = 0;
    uint64_t free = 0;
};

FRESULT count_sectors(StorageData& volume, SectorCounts& sectors) {
    DWORD free_clusters = 0;
    FATFS* fs = nullptr;
    if (const FRESULT result = f_getfree(volume.data.path, &free_clusters, &fs)) return result;
    sectors = {uint64_t{fs->n_fatent - 2} * fs->csize, uint64_t{free_clusters} * fs->csize};
    return FR_OK;
}

FRESULT describe_volume(StorageData& volume, SDInfo& info) {
    SectorCounts sectors;
    if (const FRESULT result = f_getlabel(volume.data.path, info.label, nullptr)) return result;
    if (const FRESULT result = count_sectors(volume, sectors)) return result;

    static_assert(FS_FAT12 == FST_FAT12 && FS_EXFAT == FST_EXFAT);
    info.fs_type = static_cast<SDFsType>(volume.data.fs.fs_type);
    info.kb_total = static_cast<uint32_t>(sectors.total / 1024 * kSectorSize);
    info.kb_free = static_cast<uint32_t>(sectors.free / 1024 * kSectorSize);
    info.cluster_size = volume.data.fs.csize;
    info.sector_size = kSectorSize;
    return FR_OK;
}

void sd_card_info(SDInfo& info) {
    VeskHalSdInfo card;
    if (vesk_hal_sdmmc_get_card_info(&card) != VeskHalSdErrorNone) return;
    info.manufacturer_id = card.manufacturer_id;
    std::copy_n(card.oem_id, sizeof info.oem_id, info.oem_id);
    std::copy_n(card.product_name, sizeof info.product_name, info.product_name);
    info.product_revision_major = card.product_revision_major;
    info.product_revision_minor = card.product_revision_minor;
    info.product_serial_number = card.product_serial_number;
    info.manufacturing_month = card.manufacturing_month;
    info.manufacturing_year = card.manufacturing_year;
}

} // namespace

FS_Error storage_ext_parse_error(FRESULT result) {
    switch (result) {
    case FR_OK: return FSE_OK;
    case FR_NOT_READY: return FSE_NOT_READY;
    case FR_NO_FILE:
    case FR_NO_PATH:
    case FR_NO_FILESYSTEM: return FSE_NOT_EXIST;
    case FR_INVALID_NAME: return FSE_INVALID_NAME;
    case FR_DENIED: return FSE_DENIED;
    case FR_EXIST: return FSE_EXIST;
    case FR_INVALID_OBJECT:
    case FR_INVALID_PARAMETER: return FSE_INVALID_PARAMETER;
    default: return FSE_INTERNAL;
    }
}

BYTE storage_ext_open_mode(FS_AccessMode access, FS_OpenMode mode) {
    BYTE flags = FA_OPEN_EXISTING;
    if (access & FSAM_READ) flags |= FA_READ;
    if (access & FSAM_WRITE) flags |= FA_WRITE;
    if (mode & FSOM_OPEN_ALWAYS) flags |= FA_OPEN_ALWAYS;
    if (mode & FSOM_OPEN_APPEND) flags |= FA_OPEN_APPEND;
    if (mode & FSOM_CREATE_NEW) flags |= FA_CREATE_NEW;
    if (mode & FSOM_CREATE_ALWAYS) flags |= FA_CREATE_ALWAYS;
    return flags;
}

FileInfo storage_ext_file_info(const FILINFO& entry) {
    return {entry.fattrib & AM_DIR ? FileInfo::kDirectory : uint8_t{0}, entry.fsize};
}

void storage_ext_init(StorageData& volume, uint8_t logical_unit_number) {
    fatfs_init(volume.data.path, logical_unit_number);
}

VeskHalSdError storage_ext_init_bsp() {
    return vesk_hal_sdmmc_init_card();
}

FS_Error storage_ext_mount(StorageData& volume) {
    const FRESULT result = f_mount(&volume.data.fs, volume.data.path, 1);
    if (result == FR_OK) volume.status = StorageStatusOK;
    return storage_ext_parse_error(result);
}

FS_Error storage_ext_unmount(StorageData& volume) {
    const FRESULT result = f_unmount(volume.data.path);
    if (result == FR_OK) volume.status = StorageStatusNotReady;
    return storage_ext_parse_error(result);
}

FS_Error storage_ext_format(StorageData& volume) {
    return storage_ext_parse_error(sd_format_card(volume));
}

FS_Error storage_ext_mk_partititons() {
    LBA_t count = 0;
    if (const DRESULT result = disk_ioctl(0, GET_SECTOR_COUNT, &count)) {
        VESK_LOG_E(TAG, "disk_ioctl failed: %d", result);
        return FSE_INTERNAL;
    }
    if (count < kBackupSectors + kLeastOtherSectors) {
        VESK_LOG_E(TAG, "The card is too small for two partitions");
        return FSE_INTERNAL;
    }
    const LBA_t sizes[] = {kBackupSectors, count - kBackupSectors, 0, 0};
    if (const FRESULT result = f_fdisk(0, sizes, std::vector<BYTE>(kSectorSize).data())) {
        VESK_LOG_E(TAG, "f_fdisk failed: %d", result);
        return storage_ext_parse_error(result);
    }
    for (const char* drive : {"0:/", "1:/"}) {
        if (const FRESULT result = make_filesystem(drive, FM_EXFAT)) {
            VESK_LOG_E(TAG, "f_mkfs \"%s\" failed: %d", drive, result);
            return storage_ext_parse_error(result);
        }
    }
    return FSE_OK;
}

FS_Error storage_ext_space(StorageData& volume, uint64_t* total, uint64_t* free) {
    SectorCounts sectors;
    const FRESULT result = count_sectors(volume, sectors);
    if (total) *total = sectors.total * kSectorSize;
    if (free) *free = sectors.free * kSectorSize;
    return storage_ext_parse_error(result);
}

FS_Error storage_ext_info(StorageData& volume, SDInfo& info) {
    info = {};
    const FRESULT result = describe_volume(volume, info);
    sd_card_info(info);
    return storage_ext_parse_error(result);
}
