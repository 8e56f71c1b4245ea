/// The steps that hand an unpacked bundle over to the updater stage.
#include "applications/services/sl_info/sl_info.h"
#include "applications/services/updater/updater_i.h"
#include "applications/services/updater/updater_session_config.h"
#include "lib/update/update_config.h"
#include "vesk_hal/nvm.h"

#include <cinttypes>

namespace {

constexpr uint32_t kSecurityFlagsMask = 0xF;
constexpr uint32_t kRebootDelayMs = 100;

struct SlInfoSecurityMapping {
    const char* key;
    const char* enabled_value; ///< Null: anything but "none".
    uint32_t flag;

    bool is_enabled_by(std::string_view value) const {
        return enabled_value ? value == enabled_value : value != "none";
    }
};

constexpr SlInfoSecurityMapping sl_security_mappings[] = {
    {"sl_nwp_signature", "true", 0x1},
    {"sl_m4_signature", "true", 0x2},
    {"sl_nwp_encrypt", nullptr, 0x4},
    {"sl_m4_encrypt", "true", 0x8},
};

bool updater_verify_security_flags(uint32_t manifest_flags) {
    uint32_t device_flags = 0;
    // An update is the only way to revive a co-processor that no longer answers.
    if (!updater_get_active_security_flags(&device_flags)) {
        VESK_LOG_W(TAG, "SL info not ready, skipping security check");
        return true;
    }
    if ((manifest_flags ^ device_flags) & kSecurityFlagsMask) {
        VESK_LOG_E(TAG, "Security mismatch: manifest=0x%" PRIx32 ", device=0x%" PRIx32,
                   manifest_flags, device_flags);
        return false;
    }
    VESK_LOG_I(TAG, "Security flags OK (0x%" PRIx32 ")", device_flags);
    return true;
}

bool load_bootable(UpdateConfig* config, const char* manifest_path) {
    UpdateConfigValidation result = update_config_load(config, manifest_path);
    if (result == UpdateConfigValidationOK) result = update_config_check_boot_limits(config);
    if (result == UpdateConfigValidationOK) return true;
    VESK_LOG_E(TAG, "Failed to load updater configuration: %s",
               update_config_validation_get_error_str(result));
    return false;
}

UpdaterStatus write_stage_files(Storage* storage, const UpdateManifest* manifest,
                                const char* manifest_path) {
    VESK_LOG_D(TAG, "Setting up session config...");
    if (!updater_session_config_save(updater_session_config_compose(manifest))) {
        VESK_LOG_E(TAG, "Failed to set up session config");
        return UpdaterStatusInstallationPrepareSessionConfigSetupFailure;
    }
    VESK_LOG_D(TAG, "Setting up pointer file...");
    if (!update_config_write_pointer_file(storage, manifest_path)) {
        VESK_LOG_E(TAG, "Failed to set up pointer file");
        return UpdaterStatusInstallationPreparePointerSetupFailure;
    }
    VESK_LOG_D(TAG, "Update bundle prepared for installation successfully");
    return UpdaterStatusOk;
}

} // namespace

bool updater_get_active_security_flags(uint32_t* flags_out) {
    vesk_check(flags_out);
    const vesk::Record<SlInfo> sl_info{"sl_info"};
    *flags_out = 0;
    for (const SlInfoSecurityMapping& mapping : sl_security_mappings) {
        const char* value = nullptr;
        const SlInfoStatus status = sl_info_get_value(sl_info.get(), mapping.key, &value);
        if (status == SlInfoStatusNotReady) return false;
        if (status == SlInfoStatusOk && mapping.is_enabled_by(value)) *flags_out |= mapping.flag;
    }
    return true;
}

UpdaterStatus updater_do_installation_prepare(Storage* storage, const char* manifest_path) {
    VESK_LOG_D(TAG, "Preparing update bundle for installation using manifest %s", manifest_path);
    VESK_LOG_D(TAG, "Checking for manifest...");
    if (!storage_common_exists(storage, manifest_path)) {
        VESK_LOG_E(TAG, "Manifest file not found: %s", manifest_path);
        return UpdaterStatusInstallationPrepareManifestNotFound;
    }
    VESK_LOG_D(TAG, "Loading manifest configuration...");
    const UpdateConfigPtr config{update_config_alloc()};
    if (!load_bootable(config.get(), manifest_path)) {
        return UpdaterStatusInstallationPrepareManifestInvalid;
    }
    VESK_LOG_D(TAG, "Checking security flags...");
    const UpdateManifest* const manifest = update_config_get_manifest(config.get());
    if (!updater_verify_security_flags(updater_manifest_get_security_flags(manifest))) {
        return UpdaterStatusInstallationPrepareSecurityMismatch;
    }
    const UpdaterStatus status = write_stage_files(storage, manifest, manifest_path);
    if (status != UpdaterStatusOk) updater_session_config_delete(storage);
    return status;
}

void updater_do_installation_apply(Power* power) {
    vesk_hal_nvm_set_boot_mode(VeskHalNvmBootModeUpdate);
    VESK_LOG_D(TAG, "Boot mode set to \"update\", device will reboot...");
    vesk_delay_ms(kRebootDelayMs);
    power_reboot(power, PowerRebootNormalU5);
    vesk_crash("Reboot failed");
}
