/*
 * Implements the shell command `sysctl` on a table in which each row names a knob, its largest
 * value, its parser and the function that sets it. The command takes the first word as the knob's
 * name, and run() parses the rest, checks the range and calls the setter. Setters print their own
 * confirmation and return whether the value was saved, and run() adds a notice if it was not. Rows
 * marked as debug-only are neither listed nor accepted unless the debug flag is set.
 */
#include "applications/services/sysctl/sysctl_cli.h"

#include "applications/services/cli_u5/cli_u5.h"
#include "applications/services/sysctl/sysctl.h"
#include "applications/services/sysctl/sysctl_settings.h"
#include "lib/storage/storage.h"
#include "lib/toolbox/strint.h"
#include "vesk_hal/nvm.h"

#include <cstdio>

namespace {

/// Both give a negative number for any other text.
int parse_digit(const std::string& text) {
    // Does not check for a digit: "a" gives 49, which run() turns away because it is above the
    // knob's maximum.
    return text.size() == 1 ? text[0] - '0' : -1;
}

int parse_decimal(const std::string& text) {
    const char* end = nullptr;
    int32_t value = 0;
    const bool is_number = strint_to_int32(text.c_str(), &end, &value, 10) == StrintParseNoError;
    // The whole text has to be used up: "3x" parses as 3 but leaves `end` at the "x", so the
    // result is -1.
    return is_number && *end == '\0' ? value : -1;
}

/// Every knob takes a number from 0 to `max`.
struct SysctlCmd {
    const char* name;
    const char* arg_spec;
    const char* description;
    int max;
    /// Sets the knob and says so. False when the value could not be saved.
    bool (*execute)(int value);
    int (*parse)(const std::string& text) = parse_digit;
    bool debug_only = false;

    // Reads the flag at every call, so `sysctl debug 1` reveals the debug-only rows at once,
    // without a restart.
    bool is_visible() const { return !debug_only || vesk_hal_nvm_is_flag_set(VeskHalNvmFlagDebug); }
};

bool set_debug(int enabled) {
    const bool saved = sysctl_set_debug_enabled(enabled);
    printf("%s", enabled ? "Debug enabled." : "Debug disabled.");
    // Has to come after the setter, which changes the flag that the registry of commands is filled
    // by. The flag changes even if the save fails, so this runs in both cases.
    cli_command_update_debug_mode();
    return saved;
}

bool set_ui_debug(int mode) {
    constexpr const char* kModes[] = {"UI debug overlay disabled.",
                                      "UI debug overlay enabled for main layer.",
                                      "UI debug overlay enabled for all layers."};
    // The index is in range only because run() has checked `mode` against kSysctlMaxUiDebugMode.
    printf("%s Restart device for changes to take effect.", kModes[mode]);
    return sysctl_set_ui_debug_mode(mode);
}

bool set_cli_wifi(int enabled) {
    printf("%s", enabled ? "CLI over WiFi enabled." : "CLI over WiFi disabled.");
    return sysctl_set_cli_wifi_enabled(enabled);
}

bool set_accesslog_level(int level) {
    printf("Web server access log level set to %d.", level);
    return sysctl_set_websrv_accesslog_level(level);
}

/// Not a saved knob: the volume is locked again at the next start.
bool unlock_backup(int unlocked) {
    const vesk::Record<Storage> storage{RECORD_STORAGE};
    // The argument is inverted: 1 means unlocked, so read-only becomes false.
    storage_backup_set_readonly(storage.get(), !unlocked);
    printf("Backup storage %s.", unlocked ? "unlocked" : "locked");
    // Nothing is saved here, and false would make run() report a failed save.
    return true;
}

// The usage text lists the rows in this order. The maximum also protects the setters, which do not
// check their argument.
constexpr SysctlCmd kCommands[] = {
    {"debug", "<1|0>", "enable/disable debug mode", 1, set_debug},
    {"ui_debug", "<0|1|2>", "configure UI debug overlay (0/1/2: off/main layer/all layers)",
     kSysctlMaxUiDebugMode, set_ui_debug},
    {"cli_wifi_enabled", "<1|0>", "enable/disable CLI access over WiFi", 1, set_cli_wifi},
    {"websrv_accesslog_level", "<0|1|2|3>", "web server access log verbosity (0-3)",
     kSysctlMaxAccesslogLevel, set_accesslog_level, parse_decimal},
    {"storage_bkp_unlock", "<1|0>", "lock/unlock backup storage (debug only)", 1, unlock_backup,
     parse_digit, true},
};

void print_usage() {
    printf("Usage:\r\nsysctl <cmd>\r\nCmd list:\r\n");
    for (const SysctlCmd& command : kCommands) {
        if (command.is_visible()) printf("\t%s - %s\r\n", command.name, command.description);
    }
}

// Rejects bad text before the setter runs, so a refused value changes nothing. For `debug`, "2"
// parses well but exceeds the maximum of 1, and the usage line is printed.
void run(const SysctlCmd& command, const std::string& text) {
    const int value = command.parse(text);
    if (value < 0 || value > command.max) {
        cli_print_usage(command.name, command.arg_spec, text.c_str());
    } else if (!command.execute(value)) {
        printf("\r\nThe setting could not be saved and lasts only until the next start.");
    }
}

} // namespace

void cli_command_sysctl(PipeSide*, std::string* args, void*) {
    std::string name;
    // Takes the name off the front of `args` and leaves the value: "debug 1" becomes "debug" and
    // "1".
    args_read_string_and_trim(args, &name);
    for (const SysctlCmd& command : kCommands) {
        // A hidden command falls through to the usage text, just like an unknown name.
        if (name == command.name && command.is_visible()) return run(command, *args);
    }
    print_usage();
}
