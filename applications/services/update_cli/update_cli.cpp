#include "applications/services/update_cli/update_cli.h"

#include "applications/services/sl_updater/sl_updater.h"
#include "applications/services/updater/updater.h"
#include "vesk_hal/nvm.h"

#include <cstdio>

namespace {

/// Each attempt at the co-processor halves the baud rate.
constexpr uint8_t kAttempts = 3;
constexpr uint8_t kStackInstallSeconds = 30;
constexpr uint8_t kApplicationInstallSeconds = 15;

enum class Source { Manifest, Archive, Url };

bool is_debug() {
    return vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug);
}

bool succeeded(UpdaterStatus status, const char* complaint) {
    if (status != UpdaterStatusOk) {
        printf("%s: %s\r\n", complaint, updater_get_status_string(status));
    }
    return status == UpdaterStatusOk;
}

/// Each step works on what the one before has left in the default place.
bool prepare(Updater* updater, Source source, const char* path) {
    if (source == Source::Url &&
        !succeeded(updater_download(updater, std::exchange(path, nullptr), nullptr, true),
                   "Download failed")) {
        return false;
    }
    if (source != Source::Manifest &&
        !succeeded(updater_unpack(updater, std::exchange(path, nullptr), nullptr, nullptr, true),
                   "Update unpack TAR failed")) {
        return false;
    }
    return succeeded(updater_installation_prepare(updater, path, true),
                     "Update preparation failed");
}

void install(Source source, const char* path) {
    printf("Installing update bundle from: %s\r\n", path);
    const vesk::Record<Updater> updater{"updater"};
    const UpdaterSession session{updater.get()};
    if (!succeeded(session.status(), "Update not allowed")) return;
    if (prepare(updater.get(), source, path)) {
        puts("Update preparation successful, rebooting...\r");
        updater_installation_apply(updater.get(), true);
    } else if (source != Source::Manifest) {
        // The operator's own tar file stays; a downloaded one goes with what it was unpacked to.
        updater_discard_installation(updater.get(), source == Source::Url);
    }
}

/// Rewrites one line for each phase.
class ProgressDisplay {
public:
    void operator()(SlUpdaterProgressPhase phase, uint8_t percentage) {
        if (std::exchange(last_phase_, phase) != phase) puts("\r");
        if (phase == SlUpdaterProgressPhaseUploading) {
            printf("\33[1A\33[0K\rUploading: %d%%...\r\n", percentage);
        } else {
            printf("\033[1A\033[0K\rAwaiting installation... %c\r\n", "|/-\\"[spinner_++ % 4]);
        }
    }

private:
    SlUpdaterProgressPhase last_phase_ = SlUpdaterProgressPhaseNone;
    unsigned spinner_ = 0;
};

void flash_coprocessor(bool is_stack_image, const char* path) {
    puts("Starting update...\r");
    const uint8_t timeout = is_stack_image ? kStackInstallSeconds : kApplicationInstallSeconds;
    for (uint8_t throttle = 0; throttle < kAttempts; ++throttle) {
        if (throttle > 0) {
            printf("Update installation failed, retrying: %d/%d...\r\n", throttle, kAttempts);
        }
        const SlUpdaterPtr flasher{sl_updater_alloc()};
        sl_updater_set_progress_callback(flasher.get(), ProgressDisplay{});
        switch (sl_updater_run(flasher.get(), path, is_stack_image, timeout, throttle)) {
        case SlUpdaterStatusOk: puts("Update installed successfully.\r"); return;
        case SlUpdaterStatusFileNotFound: printf("Firmware file not found: %s.\r\n", path); return;
        case SlUpdaterStatusFailure: break;
        }
    }
    puts("Update installation failed.\r");
}

void probe_coprocessor() {
    const SlUpdaterPtr flasher{sl_updater_alloc()};
    for (uint8_t throttle = 0; throttle < kAttempts; ++throttle) {
        if (throttle > 0) printf("Probing failed, retrying (%d/%d)\r\n", throttle, kAttempts);
        puts("Probing...\r");
        std::string version;
        if (sl_update_probe(flasher.get(), throttle, &version) == SlUpdaterStatusOk) {
            printf("Success\r\n%s", version.c_str());
            return;
        }
    }
    puts("Probe failed\r");
}

struct Subcommand {
    std::string_view name;
    void (*run)(const char* path);
};

constexpr Subcommand kSubcommands[] = {
    {"917", [](const char* path) { flash_coprocessor(false, path); }},
    {"917_ta", [](const char* path) { flash_coprocessor(true, path); }},
    {"install", [](const char* path) { install(Source::Manifest, path); }},
    {"install_tar", [](const char* path) { install(Source::Archive, path); }},
    {"install_web", [](const char* url) { install(Source::Url, url); }},
};

} // namespace

void update_cli_command(PipeSide*, std::string* args, void*) {
    std::string name;
    std::string path;
    args_read_string_and_trim(args, &name);
    if (name == "917_probe" && is_debug()) return probe_coprocessor();
    if (args_read_string_and_trim(args, &path)) {
        for (const Subcommand& subcommand : kSubcommands) {
            if (subcommand.name == name) return subcommand.run(path.c_str());
        }
    }
    puts("Usage:\r");
    printf("update <917|917_ta%s|install|install_tar|install_web> path\r\n",
           is_debug() ? "|917_probe" : "");
}
