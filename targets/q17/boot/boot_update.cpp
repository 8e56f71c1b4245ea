/*
 * Brings up the card without the scheduler and follows a chain of files: the pointer names a
 * manifest, the manifest names the stage and its CRC-32, and a stage that matches is copied to the
 * start of SRAM and jumped to. A link that is missing or does not fit ends the chain, and control
 * returns to the caller. The volumes are unmounted on that way back, but not before the jump,
 * which does not return.
 */
#include "targets/q17/boot/boot_update.h"

#include "lib/toolbox/crc32_calc.h"
#include "lib/update/update_manifest.h"
#include "platform/cpu.h"
#include "platform/memory.h"
#include "targets/q17/fatfs/fatfs.h"
#include "vesk_hal/clock.h"
#include "vesk_hal/cortex.h"
#include "vesk_hal/interrupt.h"
#include "vesk_hal/mpu.h"
#include "vesk_hal/sdmmc.h"

#include <optional>

namespace {

constexpr char kPointerPath[] = "1:/.sys_update.txt";

/// One volume of the card. The first to be made is "/bkp", the second "/ext".
class MountPoint : vesk::Pinned {
public:
    explicit MountPoint(uint8_t unit) { fatfs_init(path_, unit); }
    ~MountPoint() { f_unmount(path_); }

    // The 1 mounts at once. With 0, FatFs would put the work off until the first access, and a
    // volume without a file system would still pass here.
    bool mount() { return f_mount(&fs_, path_, 1) == FR_OK; }
    // Only the success of the query counts; both of its results are dropped.
    bool has_sound_tables() {
        DWORD free_clusters = 0;
        FATFS* fs = nullptr;
        return f_getfree(path_, &free_clusters, &fs) == FR_OK;
    }

private:
    FATFS fs_{};
    char path_[FATFS_PATH_SIZE] = {};
};

// Members are built in the order of their declaration, and fatfs_init() numbers volumes in the
// order of its calls. Swapping these two lines would swap the partitions.
struct Volumes {
    MountPoint backup{0};
    MountPoint main{1};
};

/// Nothing unless the file has 1 to `max_size` bytes.
std::optional<std::string> read_file(const char* path, size_t max_size) {
    FIL file;
    if (f_open(&file, path, FA_READ) != FR_OK) return {};

    std::optional<std::string> content;
    if (f_size(&file) > 0 && f_size(&file) <= max_size) {
        const auto size = static_cast<UINT>(f_size(&file));
        UINT count = 0;
        content.emplace(size, '\0');
        // FatFs reports FR_OK even when a file ends early, so the count is compared as well.
        if (f_read(&file, content->data(), size, &count) != FR_OK || count != size) content.reset();
    }
    f_close(&file);
    return content;
}

void platform_boot_update_sys_init() {
    vesk_hal_mpu_init_early();
    vesk_hal_clock_init();
    vesk_hal_interrupt_init();
    vesk_hal_sdmmc_init(false);
}

bool platform_boot_update_mount_fs(Volumes& volumes) {
    // The card must be started before the first mount, and the chain of && keeps that order. A
    // fault on either volume rules out the update.
    return vesk_hal_sdmmc_init_card() == VeskHalSdErrorNone && volumes.backup.mount() &&
           volumes.main.mount() && volumes.backup.has_sound_tables() &&
           volumes.main.has_sound_tables();
}

/// The pointer holds a path of the running system; FatFs does not mind the doubled separator.
std::optional<std::string> platform_boot_read_manifest_path(const char* pointer_file_path) {
    std::optional<std::string> path = read_file(pointer_file_path, kBootMaxPointerSize);
    if (path && path->starts_with("/ext")) path->replace(0, 4, "1:/");
    if (path && path->starts_with("/bkp")) path->replace(0, 4, "0:/");
    return path;
}

UpdateManifestPtr platform_boot_load_update_config(const std::string& config_path) {
    const std::optional<std::string> text = read_file(config_path.c_str(), kBootMaxManifestSize);
    UpdateManifestPtr manifest{updater_manifest_alloc()};
    if (!text || !updater_manifest_init_from_memory(manifest.get(), text->data(), text->size())) {
        return nullptr;
    }
    updater_manifest_prefix_paths(manifest.get(),
                                  config_path.substr(0, config_path.rfind('/')).c_str());
    return manifest;
}

std::optional<std::string> platform_boot_load_and_verify_stage(const UpdateManifest* manifest) {
    const std::string* const path = updater_manifest_get_path(manifest, UpdateManifestPathStage);
    if (path->empty()) return {};
    std::optional<std::string> stage = read_file(path->c_str(), kBootMaxStageSize);
    if (stage && crc32_calc_buffer(0, stage->data(), stage->size()) !=
                     updater_manifest_get_updater_stage_crc32(manifest)) {
        stage.reset();
    }
    return stage;
}

[[noreturn]] void platform_boot_jump_to_stage(const std::string& stage) {
    // Interrupts go off first, so that no handler runs between the overwriting of SRAM and the
    // jump.
    platform::cpu::disable_interrupts();
    platform::memory::move_to_sram_base(std::as_bytes(std::span{stage}));
    vesk_hal_cortex_jump(VeskHalCortexJumpSRAM);
}

void platform_boot_exec_update() {
    const std::optional<std::string> path = platform_boot_read_manifest_path(kPointerPath);
    if (!path) return;
    const UpdateManifestPtr manifest = platform_boot_load_update_config(*path);
    if (!manifest) return;
    if (const auto stage = platform_boot_load_and_verify_stage(manifest.get())) {
        platform_boot_jump_to_stage(*stage);
    }
}

} // namespace

void platform_boot_to_update() {
    platform_boot_update_sys_init();
    // Each FATFS holds a sector buffer, so the pair is kept on the heap and not on the stack.
    const auto volumes = std::make_unique<Volumes>();
    if (platform_boot_update_mount_fs(*volumes)) platform_boot_exec_update();
}
