#include "lib/korvel/korvel.h"

#include "lib/vesk/log.h"
#include "vesk_hal/nvm.h"

namespace {

constexpr char TAG[] = "Korvel";
constexpr const char* kStartupTag = "SvcStartup";

/// The service outranks "Init", so it runs until it first blocks before the next one starts.
void run_service(const KorvelInternalApplication& service) {
    VESK_LOG_D(kStartupTag, "Starting service %s", service.name);
    VeskThread* const thread =
        vesk_thread_alloc_service(service.name, service.stack_size, service.app, nullptr);
    vesk_thread_set_appid(thread, service.appid);
    vesk_thread_start(thread);
}

void run_all_services() {
    VESK_LOG_I(kStartupTag, "Starting %d services", static_cast<int>(KORVEL_SERVICES.size()));
    for (const KorvelInternalApplication& service : KORVEL_SERVICES) run_service(service);
}

void run_all_startup_hooks() {
    VESK_LOG_I(kStartupTag, "Running %d startup hooks",
               static_cast<int>(KORVEL_ON_SYSTEM_START.size()));
    for (const KorvelInternalOnStartHook& hook : KORVEL_ON_SYSTEM_START) {
        vesk::start_detached("Hook thread", hook.stack_size, hook.callback);
    }
}

} // namespace

void korvel_print_version(const char* name, const Version* version) {
    if (!version) {
        VESK_LOG_I(TAG, "No build info for %s", name);
        return;
    }
    VESK_LOG_I(TAG,
               "\r\n\t%s version:\t%s"
               "\r\n\tBuild date:\t\t%s"
               "\r\n\tGit Commit:\t\t%s (%s)%s"
               "\r\n\tGit Branch:\t\t%s",
               name, version_get_version(version), version_get_builddate(version),
               version_get_githash(version), version_get_gitbranchnum(version),
               version_get_dirty_flag(version) ? " (dirty)" : "", version_get_gitbranch(version));
}

void korvel_init_services() {
    run_all_services();
    run_all_startup_hooks();
}

void korvel_init() {
    korvel_print_version("Firmware", version_get());
    VESK_LOG_I(TAG, "Boot mode %d", vesk_hal_nvm_get_boot_mode());
    korvel_init_services();
    VESK_LOG_I(TAG, "Startup complete");
}
