/// The session file, which tells the updater stage what to install. Blocks on the storage service.
#pragma once

#include "lib/storage/storage.h"
#include "lib/update/update_manifest.h"

struct UpdaterSessionConfig {
    bool do_update_u5_firmware = false;
    bool do_update_917_firmware = false;
    bool do_update_917_radio_stack = false;
    bool do_update_resources = false;
};

/// Whatever the manifest names, except a radio stack that is running already.
UpdaterSessionConfig updater_session_config_compose(const UpdateManifest* manifest);
bool updater_session_config_save(const UpdaterSessionConfig& config);
bool updater_session_config_delete(Storage* storage);

/// Despite the name: true when the image should be installed, because its version differs from
/// the running one or because either is unknown.
bool updater_nwp_session_is_current_version(const char* nwp_rps_path);
