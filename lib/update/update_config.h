/// Checks an update on the card against this device, and leaves the pointer by which the next boot
/// finds it. Everything here blocks on the storage service.
#pragma once

#include "lib/storage/storage.h"
#include "lib/update/update_manifest.h"

enum UpdateConfigValidation : uint8_t {
    UpdateConfigValidationOK,
    UpdateConfigValidationManifestPathInvalid,
    UpdateConfigValidationManifestFolderNotFound,
    UpdateConfigValidationManifestInvalid,
    UpdateConfigValidationStageMissing,
    UpdateConfigValidationStageIntegrityError,
    UpdateConfigValidationManifestPointerCreateError,
    UpdateConfigValidationManifestPointerCheckError,
    UpdateConfigValidationTargetMismatch,
    UpdateConfigValidationOutdatedManifestVersion,
    UpdateConfigValidationUnspecifiedError,
};

const char* update_config_validation_get_error_str(UpdateConfigValidation validation);

struct UpdateConfig;

UpdateConfig* update_config_alloc();
void update_config_free(UpdateConfig* config);
using UpdateConfigPtr = vesk::Owned<UpdateConfig, update_config_free>;

/// Reads the manifest and checks, in this order, its version, its target and the stage's CRC.
UpdateConfigValidation update_config_load(UpdateConfig* config, const char* update_manifest_path);
/// Its paths are absolute.
const UpdateManifest* update_config_get_manifest(const UpdateConfig* config);

/// After a successful load: whether the boot path, whose limits are tighter and which fails in
/// silence, will take this update too.
UpdateConfigValidation update_config_check_boot_limits(const UpdateConfig* config);

/// A failure leaves no partial pointer behind.
bool update_config_write_pointer_file(Storage* storage, const char* manifest_path);
