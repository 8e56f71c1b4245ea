/*
 * Keeps a small record in backup SRAM: flags, boot mode, fault data and the address of the version
 * record. Early initialization opens the backup domain, then rebuilds, migrates or keeps the
 * record, and finally applies its Debug flag to the debug port and the log level. The getters and
 * setters work directly on that memory, so they need the domain to be open first.
 */
#include "vesk_hal/nvm.h"

#include <array>

#include "lib/version/version.h"
#include "lib/vesk/check.h"
#include "lib/vesk/log.h"
#include "platform/memory.h"
#include "vesk_hal/bus.h"
#include "vesk_hal/cortex.h"

namespace memory = platform::memory;

namespace {

constexpr char TAG[] = "VeskHalNvm";
constexpr uint32_t kMagic = 0xB00B0005;
constexpr uint32_t kFormatVersion = 2;

/// The updater stage and later firmware versions read this layout too.
struct NvmData {
    struct {
        uint32_t magic;
        uint32_t version;
    } header;
    uint32_t flags;
    // One byte, padded by `reserved` so that the next field stays on a word boundary.
    uint8_t boot_mode;
    uint8_t reserved[3];
    uint32_t fault_data;
    uint32_t switch_pos;
    /// The address of the running firmware's version record.
    uint32_t version;
};
// Seven words. A change of size would break the other readers of the layout.
static_assert(sizeof(NvmData) == 28);

bool nvm_was_reset = false;

// Volatile, so that each access really reaches the memory.
volatile NvmData& record() {
    return *reinterpret_cast<NvmData*>(memory::backup_sram().data());
}

void store_version_address(volatile NvmData& nvm) {
    nvm.version = memory::address_of(version_get());
}

/// Entry n takes a record from version n + 1 to the next.
constexpr std::array<void (*)(volatile NvmData&), kFormatVersion - 1> nvm_migrations{
    store_version_address,
};

bool vesk_hal_nvm_is_valid() {
    // Version 0 counts as invalid, which also keeps the migration index from falling below 0.
    return record().header.magic == kMagic && record().header.version != 0;
}

void vesk_hal_nvm_migrate(uint32_t source_version) {
    for (uint32_t version = source_version; version < kFormatVersion; ++version) {
        // A version 1 record runs entry 0 alone and becomes version 2.
        nvm_migrations[version - 1](record());
    }
    // Written last, so a reset in the middle of a migration makes the next boot repeat it.
    record().header.version = kFormatVersion;
}

void open_backup_domain() {
    vesk_hal_bus_enable(VeskHalBusPWR);
    memory::allow_backup_writes();
    // The permission must read back as set before the backup domain is used.
    while (!memory::backup_writes_allowed()) {
    }
    memory::retain_backup_sram();
    while (!memory::backup_sram_retained()) {
    }
}

uint32_t mask_of(VeskHalNvmFlag flag) {
    return uint32_t{1} << flag;
}

} // namespace

void vesk_hal_nvm_init_early() {
    open_backup_domain();
    if (!vesk_hal_nvm_is_valid()) {
        vesk_hal_nvm_reset();
    } else if (record().header.version < kFormatVersion) {
        // A record newer than this firmware matches neither branch and keeps its contents and
        // version number.
        vesk_hal_nvm_migrate(record().header.version);
    }
    // Done at every boot, since an update can move the version record.
    store_version_address(record());

    if (vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug)) {
        vesk_hal_debug_enable();
        vesk_log_set_level(VeskLogLevelDebug);
    } else {
        vesk_hal_debug_disable();
        vesk_log_set_level(VeskLogLevelDefault);
    }
}

void vesk_hal_nvm_init() {
    // Reports a reset that happened earlier, during early initialization.
    if (nvm_was_reset) VESK_LOG_W(TAG, "Data was reset");
    VESK_LOG_I(TAG, "Init OK");
}

void vesk_hal_nvm_reset() {
    // Members not named become 0: no flags, boot mode Normal, and no version address until early
    // initialization stores it.
    const_cast<NvmData&>(record()) = {.header = {kMagic, kFormatVersion}};
    nvm_was_reset = true;
}

bool vesk_hal_nvm_is_flag_set(VeskHalNvmFlag flag) {
    return record().flags & mask_of(flag);
}

void vesk_hal_nvm_set_flag(VeskHalNvmFlag flag) {
    record().flags = record().flags | mask_of(flag);
    vesk_assert(vesk_hal_nvm_is_flag_set(flag));
}

void vesk_hal_nvm_reset_flag(VeskHalNvmFlag flag) {
    record().flags = record().flags & ~mask_of(flag);
    vesk_assert(!vesk_hal_nvm_is_flag_set(flag));
}

VeskHalNvmBootMode vesk_hal_nvm_get_boot_mode() {
    return static_cast<VeskHalNvmBootMode>(record().boot_mode);
}

void vesk_hal_nvm_set_boot_mode(VeskHalNvmBootMode mode) {
    record().boot_mode = mode;
}

void vesk_hal_nvm_set_fault_data(uint32_t value) {
    record().fault_data = value;
}
