#include "applications/services/updater/updater_session_config.h"

#include "applications/services/sl_info/sl_info.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/json_config.h"
#include "lib/update/sl_rps.h"

namespace {

constexpr char kSessionPath[] = "/ext/.update_session.json";

} // namespace

UpdaterSessionConfig updater_session_config_compose(const UpdateManifest* manifest) {
    const std::string& radio_stack = manifest->updater_sil_radio_fw;
    return {
        .do_update_u5_firmware = !manifest->updater_dfu.empty(),
        .do_update_917_firmware = !manifest->updater_sil_fw.empty(),
        .do_update_917_radio_stack =
            !radio_stack.empty() && updater_nwp_session_is_current_version(radio_stack.c_str()),
        .do_update_resources = !manifest->updater_resources.empty(),
    };
}

bool updater_session_config_save(const UpdaterSessionConfig& config) {
    JsonConfigPtr file{json_config_alloc()};
    if (json_config_open(file.get(), kSessionPath) == JsonConfigStatusError) return false;
    json_config_write_bool(file.get(), "do_update_u5_firmware", config.do_update_u5_firmware);
    json_config_write_bool(file.get(), "do_update_917_firmware", config.do_update_917_firmware);
    json_config_write_bool(file.get(), "do_update_917_radio_stack",
                           config.do_update_917_radio_stack);
    json_config_write_bool(file.get(), "do_update_resources", config.do_update_resources);
    return json_config_free(file.release()) != JsonConfigStatusError;
}

bool updater_session_config_delete(Storage* storage) {
    return storage_simply_remove(storage, kSessionPath);
}

bool updater_nwp_session_is_current_version(const char* nwp_rps_path) {
    const vesk::Record<SlInfo> sl_info{"sl_info"};
    const char* running = nullptr;
    if (sl_info_get_value(sl_info.get(), "sl_nwp_firmware", &running) != SlInfoStatusOk) {
        return true;
    }

    const vesk::Record<Storage> storage{RECORD_STORAGE};
    const ScopedFile image{storage.get(), nwp_rps_path};
    UpdaterRpsFwVersion version;
    UpdaterRpsExtFwVersion ext;
    if (!image || !updater_rps_read_version(image.get(), &version, &ext)) return true;

    return running != sl_rps_format_nwp_version({
                          .major = version.major,
                          .minor = version.minor,
                          .patch = ext.patch,
                          .build = version.build,
                          .security = version.security,
                          .rom_id = ext.rom_id,
                          .chip_id = ext.chip_id,
                          .customer_id = ext.customer_id,
                      });
}
