/// Start, request loop and shutdown.

#include "applications/services/storage/storage_service.h"

#include "applications/services/storage/storage_ext.h"
#include "vesk_hal/rtc.h"

namespace {

constexpr char TAG[] = "Storage";

constexpr size_t kUsualPathLength = 256;
/// An older partition table had a larger first partition.
constexpr uint64_t kBackupSizeLimit = 0x200FFFFF;

bool backup_size_is_right(StorageData& backup) {
    uint64_t total = 0;
    // `total` is in bytes. The limit is one byte short of 513 MiB, so a volume of exactly 513 MiB
    // is already refused; the shift by 20 turns bytes into MiB for the log.
    if (storage_ext_space(backup, &total, nullptr) != FSE_OK) {
        VESK_LOG_E(TAG, "Backup check failed: %s", storage_data_status_text(backup));
        return false;
    }
    if (total > kBackupSizeLimit) {
        VESK_LOG_E(TAG, "Backup partition is too big, probably old partition table, size: %lluMiB",
                   static_cast<unsigned long long>(total >> 20));
        return false;
    }
    return true;
}

/// A card with the wrong layout ends with nothing mounted, which the supervisor offers to mend.
void mount_volumes(StorageData& backup, StorageData& external) {
    // Each early return leaves the external volume unmounted as well, even if that one would have
    // been usable.
    if (const VeskHalSdError error = storage_ext_init_bsp()) {
        VESK_LOG_E(TAG, "Storage bsp init failed: %d", error);
        return;
    }
    if (storage_ext_mount(backup) != FSE_OK) {
        VESK_LOG_E(TAG, "Backup mount failed: %s", storage_data_status_text(backup));
        return;
    }
    if (!backup_size_is_right(backup)) {
        // Taking the backup down again makes both volumes report as missing, which the supervisor
        // answers with the offer to partition the whole card anew.
        storage_ext_unmount(backup);
        return;
    }
    // Set only after the backup has passed its checks. In the failed cases above it stays
    // writable, and so a repair can still format it.
    backup.read_only = true;
    if (storage_ext_mount(external) != FSE_OK) {
        VESK_LOG_E(TAG, "External mount failed: %s", storage_data_status_text(external));
    }
}

void storage_process_shutdown(Storage& storage) {
    for (StorageData& volume : storage.storage) {
        for (StorageFile& entry : volume.files) {
            // Folders have mode 0 and are passed over, so the entry holds a `FIL` here. The files
            // are synced but not closed, and their handles stay in the list.
            if ((entry.access_mode & FSAM_WRITE) && storage_begin_change(volume) == FSE_OK) {
                f_sync(std::get_if<FIL>(&entry.file_data));
            }
        }
    }
    // This runs inside `serve_one`, so the client still gets its answer; the loop then stops at
    // the gate before it takes another request.
    storage.shutdown_gate.clear(Storage::kServing);
    VESK_LOG_I("StorageProcessing", "Storage shutdown done");
}

} // namespace

const char* storage_data_status_text(const StorageData& volume) {
    // Indexed by the status, so the order must follow `StorageStatus`.
    static constexpr std::array kTexts{
        "ok", "not ready", "not mounted", "no filesystem", "not accessible", "internal"};
    return volume.status < kTexts.size() ? kTexts[volume.status] : "unknown";
}

void storage_data_timestamp(StorageData& volume) {
    volume.timestamp = static_cast<uint32_t>(vesk_hal_rtc_get_timestamp());
}

FS_Error storage_begin_change(StorageData& volume) {
    if (volume.read_only) return FSE_DENIED;
    storage_data_timestamp(volume);
    return FSE_OK;
}

Storage* storage_app_alloc() {
    auto* storage = new Storage;
    // The gate has to be open before `storage_serve` first waits at it.
    storage->shutdown_gate.set(Storage::kServing);
    storage->path_aliased.reserve(kUsualPathLength);
    storage->path_storage.reserve(kUsualPathLength);
    for (const StorageType type : {ST_BKP, ST_EXT}) {
        storage_data_timestamp(storage->storage[type]);
        storage_ext_init(storage->storage[type], type);
    }
    mount_volumes(storage->storage[ST_BKP], storage->storage[ST_EXT]);
    return storage;
}

void storage_serve(Storage* storage) {
    // Published only once mounting has been tried, so clients that wait for the record find the
    // volumes in their final state.
    vesk_record_create(RECORD_STORAGE, storage);
    for (;;) {
        // `VeskFlagNoClear` keeps the gate open for the next round; a wait that cleared it would
        // let just one request through.
        storage->shutdown_gate.wait(Storage::kServing, VeskFlagNoClear);
        storage->calls.serve_one(VeskWaitForever);
    }
}

VeskPubSub* storage_get_pubsub(Storage* storage) {
    vesk_check(storage);
    return storage->pubsub.handle();
}

void storage_common_shutdown(Storage* storage) {
    vesk_check(storage);
    // Nobody would answer a second request, and the power thread would hang in it.
    if (storage->shutdown_requested.exchange(true)) return;
    storage->calls.call([&] { storage_process_shutdown(*storage); });
}
