#include "lib/update/update_config.h"

#include "lib/storage/scoped_file.h"
#include "lib/toolbox/file_digest.h"
#include "lib/toolbox/path.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/version.h"

#include <cinttypes>

struct UpdateConfig {
    vesk::Record<Storage> storage{RECORD_STORAGE};
    UpdateManifest manifest;
    std::string manifest_path;
    uint64_t manifest_size = 0;
    uint64_t stage_size = 0;
};

namespace {

constexpr char TAG[] = "Updater";
constexpr char kPointerPath[] = "/ext/.sys_update.txt";
constexpr int kManifestVersion = 1;

constexpr const char* update_config_validation_error_messages[] = {
    "OK",
    "Manifest path invalid",
    "Manifest folder not found",
    "Manifest invalid",
    "Stage missing",
    "Stage integrity error",
    "Manifest pointer create error",
    "Manifest pointer check error",
    "Target mismatch",
    "Outdated manifest version",
    "Unspecified error",
};

UpdateConfigValidation read_manifest(UpdateConfig& config) {
    const char* const path = config.manifest_path.c_str();
    ScopedFile file{config.storage.get(), path};
    if (!file) {
        VESK_LOG_E(TAG, "Failed to open manifest '%s'", path);
        return UpdateConfigValidationManifestPathInvalid;
    }
    if (!updater_manifest_init_from_file(&config.manifest, file.get())) {
        VESK_LOG_E(TAG, "Failed to read manifest '%s'", path);
        return UpdateConfigValidationManifestInvalid;
    }
    config.manifest_size = file.size();
    updater_manifest_prefix_paths(&config.manifest, path_extract_dirname(path).c_str());
    VESK_LOG_I(TAG, "Updater stage from manifest: %s", config.manifest.updater_stage.c_str());
    return UpdateConfigValidationOK;
}

UpdateConfigValidation check_device(UpdateConfig& config) {
    const uint32_t version = updater_manifest_get_version(&config.manifest);
    if (version != kManifestVersion) {
        VESK_LOG_E(TAG, "Manifest version mismatch: expected %d, got %" PRIu32, kManifestVersion,
                   version);
        return UpdateConfigValidationOutdatedManifestVersion;
    }
    const unsigned target = updater_manifest_get_target(&config.manifest);
    const unsigned own_target = vesk_hal_version_get_hw_target();
    if (target != own_target) {
        VESK_LOG_E(TAG, "Target mismatch: manifest for '%u', device is '%u'", target, own_target);
        return UpdateConfigValidationTargetMismatch;
    }
    return UpdateConfigValidationOK;
}

UpdateConfigValidation check_stage(UpdateConfig& config) {
    const std::string& path = config.manifest.updater_stage;
    if (path.empty()) {
        VESK_LOG_E(TAG, "Stage path is empty in manifest");
        return UpdateConfigValidationStageMissing;
    }
    ScopedFile file{config.storage.get(), path.c_str()};
    if (!file) {
        VESK_LOG_E(TAG, "Failed to open stage file %s", path.c_str());
        return UpdateConfigValidationStageMissing;
    }
    config.stage_size = file.size();
    const uint32_t expected = config.manifest.updater_stage_crc32;
    const uint32_t crc = crc32_calc_file(file.get());
    if (crc != expected) {
        VESK_LOG_E(TAG, "Stage %s CRC mismatch: expected %08" PRIX32 ", got %08" PRIX32,
                   path.c_str(), expected, crc);
        return UpdateConfigValidationStageIntegrityError;
    }
    return UpdateConfigValidationOK;
}

} // namespace

const char* update_config_validation_get_error_str(UpdateConfigValidation validation) {
    return validation < std::size(update_config_validation_error_messages)
               ? update_config_validation_error_messages[validation]
               : "Unknown error code";
}

UpdateConfig* update_config_alloc() {
    return new UpdateConfig;
}

void update_config_free(UpdateConfig* config) {
    vesk_check(config);
    delete config;
}

UpdateConfigValidation update_config_load(UpdateConfig* config, const char* update_manifest_path) {
    vesk_check(config && update_manifest_path);
    config->manifest_path = update_manifest_path;
    for (const auto step : {read_manifest, check_device, check_stage}) {
        const UpdateConfigValidation result = step(*config);
        if (result != UpdateConfigValidationOK) return result;
    }
    return UpdateConfigValidationOK;
}

const UpdateManifest* update_config_get_manifest(const UpdateConfig* config) {
    vesk_check(config);
    return &config->manifest;
}

UpdateConfigValidation update_config_check_boot_limits(const UpdateConfig* config) {
    vesk_check(config);
    // The boot path knows the two volumes, but not the aliases of the storage service.
    const std::string& path = config->manifest_path;
    if (path.size() > kBootMaxPointerSize ||
        !(path.starts_with("/ext/") || path.starts_with("/bkp/"))) {
        return UpdateConfigValidationManifestPathInvalid;
    }
    if (config->manifest_size > kBootMaxManifestSize) return UpdateConfigValidationManifestInvalid;
    if (config->stage_size == 0 || config->stage_size > kBootMaxStageSize) {
        return UpdateConfigValidationStageIntegrityError;
    }
    return UpdateConfigValidationOK;
}

bool update_config_write_pointer_file(Storage* storage, const char* manifest_path) {
    vesk_check(storage && manifest_path);
    VESK_LOG_D(TAG, "Saving '%s' to pointer file", manifest_path);
    if (!storage_common_exists(storage, manifest_path)) {
        VESK_LOG_E(TAG, "Manifest path '%s' does not exist", manifest_path);
        return false;
    }
    ScopedFile file{storage, kPointerPath, FSAM_WRITE, FSOM_CREATE_ALWAYS};
    if (!file) {
        VESK_LOG_E(TAG, "Failed to open pointer file %s for writing: %s", kPointerPath,
                   storage_error_get_desc(file.error()));
        return false;
    }
    if (file.write(manifest_path) && file.close()) return true;

    VESK_LOG_E(TAG, "Failed to write to pointer file %s: %s", kPointerPath,
               storage_error_get_desc(file.error()));
    file.close();
    storage_simply_remove(storage, kPointerPath);
    return false;
}
