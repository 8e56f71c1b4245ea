#include "applications/services/loader/cli/loader_cli.h"

#include "applications/services/desktop/desktop.h"
#include "applications/services/loader/loader.h"

#include <cstdio>

namespace {

void print_usage() {
    printf("Usage:\r\n"
           "loader <cmd> <args>\r\n"
           "Cmd list:\r\n"
           "\topen <Application Name:string>\t - Open application by name\r\n"
           "\tkill\t - Kill the current application\r\n");
}

void open_app(std::string* args) {
    std::string name;
    if (!args_read_probably_quoted_string_and_trim(args, &name)) {
        printf("No application provided\r\n");
        return;
    }
    const vesk::Record<Desktop> desktop{"desktop"};
    if (!desktop_replace_current_app(desktop.get(), name.c_str(),
                                     args->empty() ? nullptr : args->c_str())) {
        printf("Failed to launch %s", name.c_str());
    }
}

const char* describe_stop(LoaderStatus status) {
    switch (status) {
    case LoaderStatusOk: return "App stopped successfully\r\n";
    case LoaderStatusErrorAppNotRunning: return "No app running\r\n";
    case LoaderStatusErrorNoSignalHandler:
        return "Failed to stop: update app to support signals\r\n";
    default: return "Failed to stop: unexpected loader status";
    }
}

} // namespace

void loader_cli_command(PipeSide*, std::string* args, void*) {
    std::string command;
    args_read_string_and_trim(args, &command);
    if (command == "open") {
        open_app(args);
    } else if (command == "kill") {
        const vesk::Record<Loader> loader{"loader"};
        printf("%s", describe_stop(loader_stop(loader.get())));
    } else {
        print_usage();
    }
}
