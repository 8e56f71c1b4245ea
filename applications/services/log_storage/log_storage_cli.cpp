/*
 * Turns the command's arguments into a path, asks the log storage service for a dump there and
 * prints the outcome; arguments it cannot use end with the usage text.
 */
#include "applications/services/log_storage/log_storage_cli.h"

#include "applications/services/log_storage/log_storage.h"

#include <cstdio>
#include <optional>

namespace {

/// Nothing when the help text is called for.
std::optional<std::string> read_path(std::string* args) {
    std::optional<std::string> path;
    for (std::string word; args_read_string_and_trim(args, &word);) {
        if (word == "-h" || word == "--help") return {};
        // A second path is refused rather than ignored, and the empty result makes the caller
        // print the usage after this message.
        if (path) {
            printf("Unexpected argument: %s\r\n", word.c_str());
            return {};
        }
        path = word;
    }
    return path.value_or(kLogStorageDefaultPath);
}

} // namespace

void log_storage_cli_command_entry(PipeSide*, std::string* args, void*) {
    const std::optional<std::string> path = read_path(args);
    if (!path) {
        printf("Usage: log_dump [-h] [path]\r\n"
               "Dump captured logs to <path>, or %s if omitted.\r\n"
               "  -h, --help    Show this help message\r\n",
               kLogStorageDefaultPath);
        return;
    }
    // Opened only once the arguments are accepted, so the help text does not involve the service.
    const vesk::Record<LogStorage> log_storage{"log_storage"};
    if (log_storage_dump(log_storage.get(), path->c_str())) {
        printf("Log successfully saved to %s.\r\n", path->c_str());
    } else {
        printf("Failed to save log.\r\n");
    }
}
