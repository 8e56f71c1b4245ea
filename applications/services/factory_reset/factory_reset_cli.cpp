#include "applications/services/factory_reset/factory_reset_cli.h"

#include "applications/services/factory_reset/factory_reset.h"

#include <cstdio>
#include <optional>

namespace {

/// Whether shipping mode is wanted; nothing when the help is due.
std::optional<bool> parse_shipping_mode(std::string* args) {
    bool shipping_mode = false;
    for (std::string word; args_read_string_and_trim(args, &word);) {
        if (word == "-h" || word == "--help") return {};
        if (word != "-s" && word != "--shipping-mode") {
            printf("Unknown argument: %s\r\n", word.c_str());
            return {};
        }
        shipping_mode = true;
    }
    return shipping_mode;
}

void print_help() {
    puts("Usage: factory_reset [options]\r");
    puts("Options:\r");
    puts("  -s, --shipping-mode    Enter shipping mode after performing reset\r");
    puts("  -h, --help             Show this help message\r");
}

bool ask_for_consent(PipeSide* pipe) {
    puts("Warning! This will wipe all the data from the device! Are you sure? y/n\r");
    for (char answer = 0; pipe_receive(pipe, &answer, 1) == 1;) {
        if (answer == 'y' || answer == 'Y') return true;
        if (answer == 'n' || answer == 'N') {
            puts("\r\nCancelled\r");
            break;
        }
    }
    return false;
}

} // namespace

void cli_command_factory_reset(PipeSide* pipe, std::string* args, void*) {
    const std::optional<bool> shipping_mode = parse_shipping_mode(args);
    if (!shipping_mode) return print_help();

    const vesk::Record<Updater> updater{"updater"};
    const UpdaterSession session{updater.get()};
    if (!session) {
        printf("Factory reset is not allowed: %s\r\n", updater_get_status_string(session.status()));
    } else if (ask_for_consent(pipe)) {
        factory_reset_perform(updater.get(), *shipping_mode);
    }
}
