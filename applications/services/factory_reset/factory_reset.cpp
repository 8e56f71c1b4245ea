#include "applications/services/factory_reset/factory_reset.h"

#include "applications/services/matter/matter.h"
#include "lib/ble/ble.h"
#include "lib/storage/storage.h"
#include "vesk_hal/nvm.h"

#include <cstdio>

namespace {

constexpr char kRecoveryManifest[] = "/bkp/recovery/update.json";

/// The co-processor tells of its bond, and drops it, only while the radio is on.
bool forget_bond(Ble* ble) {
    BleState state;
    const bool is_forgotten = ble_start(ble) && ble_get_state(ble, &state) &&
                              (state.status == BleServiceStatusAdvertising || ble_forget(ble));
    // Left on, it would accept a new pairing before the restart.
    ble_stop(ble);
    return is_forgotten;
}

void reset_ble() {
    puts("Resetting BLE pairing...\r");
    if (const vesk::Record<Ble> ble{"ble", 0}) {
        puts(forget_bond(ble.get()) ? "BLE pairing reset done\r" : "BLE pairing reset failed\r");
    } else {
        puts("BLE not ready, skipping\r");
    }
}

void reset_matter() {
    puts("Resetting Matter pairing...\r");
    if (const vesk::Record<Matter> matter{"matter", 0}) {
        const MatterStatus status = matter_factory_reset(matter.get(), MatterRebootManually);
        puts(status == MatterStatusOk ? "Matter pairing reset done\r"
                                      : "Matter pairing reset failed\r");
    } else {
        puts("Matter not ready, skipping\r");
    }
}

void format_card() {
    puts("Formatting EMMC...\r");
    const FS_Error error = storage_sd_format(vesk::Record<Storage>{RECORD_STORAGE}.get(), "/ext");
    if (error == FSE_OK) {
        puts("EMMC was successfully formatted\r");
    } else {
        printf("EMMC formatting error: %s", storage_error_get_desc(error));
    }
}

bool reinstall_firmware(Updater* updater) {
    puts("Resetting firmware to factory default...\r");
    const UpdaterStatus status = updater_installation_prepare(updater, kRecoveryManifest, true);
    if (status != UpdaterStatusOk) {
        printf("Factory reset prepare install failed: %s\r\n", updater_get_status_string(status));
        return false;
    }
    puts("Preparation for the installation is complete, device will reboot...\r");
    updater_installation_apply(updater, false);
    return true;
}

} // namespace

bool factory_reset_perform(Updater* updater, bool shipping_mode) {
    puts("Performing factory reset...\r");
    reset_ble();
    reset_matter();
    format_card();
    vesk_hal_nvm_reset();
    if (shipping_mode) vesk_hal_nvm_set_flag(VeskHalNvmFlagRebootIntoShippingMode);
    return reinstall_firmware(updater);
}
