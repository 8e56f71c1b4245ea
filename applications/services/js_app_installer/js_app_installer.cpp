#include "applications/services/js_app_installer/js_app_installer.h"

#include "lib/api_version/api_version.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/path.h"
#include "lib/toolbox/tar_archive.h"
#include "vesk_hal/random.h"

namespace {

constexpr char TAG[] = "JsAppInstaller";

constexpr char kStagingPath[] = "/ext/apps_data/js_app_installer/staging";
/// A copy of the version that is being replaced. A move is a copy too, and may stop halfway.
constexpr char kPreviousPath[] = "/ext/apps_data/js_app_installer/previous";
/// Holds the app's id for as long as its own folder may be incomplete.
constexpr char kPreviousIdPath[] = "/ext/apps_data/js_app_installer/previous.id";

} // namespace

struct JsAppInstaller : vesk::Pinned {
    JsAppInstallerStageResult stage();
    JsAppInstallerError install(uint32_t install_key);
    bool restore_previous();

    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 4};

private:
    bool prepare_staging();
    bool unpack();
    bool move_into_place(const std::string& id);
    bool is_absent(const char* path);
    bool copy_if_present(const char* from, const char* to);

    const vesk::Record<Storage> record_{RECORD_STORAGE};
    Storage* const storage_ = record_.get();
    uint32_t staged_install_key_ = 0; ///< 0 while nothing is staged.
    std::string staged_app_path_;
};

bool JsAppInstaller::prepare_staging() {
    if (!storage_simply_remove_recursive(storage_, kStagingPath)) {
        VESK_LOG_E(TAG, "Cannot remove %s", kStagingPath);
        return false;
    }
    if (!storage_simply_mkpath(storage_, kStagingPath)) {
        VESK_LOG_E(TAG, "Cannot create %s", kStagingPath);
        return false;
    }
    return true;
}

bool JsAppInstaller::unpack() {
    const TarArchivePtr archive{tar_archive_alloc(storage_)};
    if (!tar_archive_open(archive.get(), kJsAppInstallerPackagePath, TarOpenModeReadAuto)) {
        VESK_LOG_E(TAG, "Cannot open %s", kJsAppInstallerPackagePath);
        return false;
    }
    if (!tar_archive_unpack_to(archive.get(), kStagingPath)) {
        VESK_LOG_E(TAG, "Cannot unpack %s", kJsAppInstallerPackagePath);
        return false;
    }
    return true;
}

JsAppInstallerStageResult JsAppInstaller::stage() {
    staged_install_key_ = 0;
    if (!prepare_staging() || !unpack()) return {JsAppInstallerErrorUnpack};

    std::optional<JsAppInfo> app;
    const auto take_first = [&app](const JsAppInfo& first) {
        app = first;
        return false;
    };
    if (!js_app_list_directory(kStagingPath, take_first)) {
        VESK_LOG_E(TAG, "Cannot open %s", kStagingPath);
        return {JsAppInstallerErrorManifest};
    }
    if (!app) {
        VESK_LOG_E(TAG, "Cannot find a valid application folder");
        return {JsAppInstallerErrorManifest};
    }
    staged_app_path_ = path_concat(kStagingPath, app->manifest.id);
    VESK_LOG_I(TAG, "Found app at %s", staged_app_path_.c_str());
    if (!web_server_is_api_version_compatible(app->manifest.api_version)) {
        return {JsAppInstallerErrorApiVersion};
    }
    // The key only pairs two requests. It has 31 bits, for clients that keep it in an `int`.
    while (staged_install_key_ == 0) staged_install_key_ = vesk_hal_random_get() >> 1;
    return {JsAppInstallerErrorNone, staged_install_key_, app,
            js_app_registry_get_app(app->manifest.id)};
}

JsAppInstallerError JsAppInstaller::install(uint32_t install_key) {
    if (install_key == 0 || install_key != staged_install_key_) return JsAppInstallerErrorInstall;
    staged_install_key_ = 0;

    const std::optional<JsAppInfo> app = js_app_load_from_directory(staged_app_path_);
    const bool installed = app && restore_previous() && move_into_place(app->manifest.id);
    // In this order, so that a full card has room for the old version.
    prepare_staging();
    restore_previous();
    return installed ? JsAppInstallerErrorNone : JsAppInstallerErrorInstall;
}

/// Not `storage_common_exists`, which also answers false when the card fails.
bool JsAppInstaller::is_absent(const char* path) {
    return storage_common_stat(storage_, path, nullptr) == FSE_NOT_EXIST;
}

bool JsAppInstaller::copy_if_present(const char* from, const char* to) {
    return is_absent(from) || storage_common_copy(storage_, from, to) == FSE_OK;
}

bool JsAppInstaller::move_into_place(const std::string& id) {
    const std::string target = *js_app_registry_get_app_path(id);
    if (!copy_if_present(target.c_str(), kPreviousPath) ||
        storage_write_file(storage_, kPreviousIdPath, id) != FSE_OK ||
        !storage_simply_remove_recursive(storage_, target.c_str())) {
        VESK_LOG_E(TAG, "Cannot delete app with id = %s", id.c_str());
        return false;
    }
    if (!storage_simply_mkpath(storage_, kJsAppsFolder) ||
        storage_common_copy(storage_, staged_app_path_.c_str(), target.c_str()) != FSE_OK) {
        VESK_LOG_E(TAG, "Cannot move directory");
        return false;
    }
    return storage_simply_remove(storage_, kPreviousIdPath);
}

/// Undoes an install that did not finish, and drops the copy. If it fails, it can be tried again.
bool JsAppInstaller::restore_previous() {
    if (!is_absent(kPreviousIdPath)) {
        const auto id = storage_read_file(storage_, kPreviousIdPath, kJsAppIdMaxLength);
        if (!id) return false;
        // Without a whole id, the installed version had not been touched yet.
        if (const std::optional<std::string> target = js_app_registry_get_app_path(*id)) {
            VESK_LOG_W(TAG, "Undoing the install of %s", id->c_str());
            if (!storage_simply_remove_recursive(storage_, target->c_str()) ||
                !copy_if_present(kPreviousPath, target->c_str())) {
                return false;
            }
        }
        if (!storage_simply_remove(storage_, kPreviousIdPath)) return false;
    }
    return storage_simply_remove_recursive(storage_, kPreviousPath);
}

JsAppInstallerStageResult js_app_installer_stage(JsAppInstaller* installer) {
    return installer->calls.call([&] { return installer->stage(); });
}

JsAppInstallerError js_app_installer_install(JsAppInstaller* installer, uint32_t install_key) {
    return installer->calls.call([&] { return installer->install(install_key); });
}

int32_t js_app_installer_app(void*) {
    const auto installer = std::make_unique<JsAppInstaller>();
    installer->restore_previous(); // The power may have failed in the middle of an install.
    vesk_record_create(RECORD_JS_APP_INSTALLER, installer.get());
    installer->event_loop.run();
    return 0;
}
