#include "applications/services/sl_updater/sl_updater.h"

#include "applications/services/sl_updater/boot_loader_dialogue.h"

struct SlUpdater {
    vesk::Record<Storage> storage{RECORD_STORAGE};
    SlUpdaterProgressCallback progress_callback;
};

namespace {

constexpr char TAG[] = "SlUpdater";
constexpr uint8_t kMaxThrottle = 6;

SlUpdaterStatus sl_update_inner_run(const BootLoaderJob& job) {
    BootLoaderPort port;
    return port && BootLoaderDialogue{port, job}.run() ? SlUpdaterStatusOk : SlUpdaterStatusFailure;
}

} // namespace

SlUpdater* sl_updater_alloc() {
    VESK_LOG_D(TAG, "Starting");
    return new SlUpdater;
}

void sl_updater_free(SlUpdater* instance) {
    delete instance;
    VESK_LOG_D(TAG, "Stopped");
}

void sl_updater_set_progress_callback(SlUpdater* instance, SlUpdaterProgressCallback callback) {
    vesk_check(instance);
    instance->progress_callback = std::move(callback);
}

SlUpdaterStatus sl_updater_run(SlUpdater* instance, const char* firmware_path, bool is_stack_image,
                               uint8_t install_timeout_seconds, uint8_t baud_throttle) {
    vesk_check(instance && firmware_path && baud_throttle <= kMaxThrottle);
    ScopedFile file{instance->storage.get(), firmware_path};
    if (!file) {
        VESK_LOG_E(TAG, "Failed to open firmware file");
        return SlUpdaterStatusFileNotFound;
    }
    return sl_update_inner_run({
        .firmware_file = &file,
        .is_stack_image = is_stack_image,
        .install_timeout_seconds = install_timeout_seconds,
        .baud_throttle = baud_throttle,
        .progress_callback = instance->progress_callback,
    });
}

SlUpdaterStatus sl_update_probe(SlUpdater* instance, uint8_t baud_throttle, std::string* version) {
    vesk_check(instance && version && baud_throttle <= kMaxThrottle);
    return sl_update_inner_run({.bootloader_version = version, .baud_throttle = baud_throttle});
}
