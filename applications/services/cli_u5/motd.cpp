#include "applications/services/cli_u5/cli_u5.h"

#include "lib/product/product.h"
#include "lib/version/version.h"
#include "lib/vesk/vesk.h"

#include <cstdio>

namespace {

constexpr char kOrange[] = "\033[38;2;255;130;0m";
constexpr char kRed[] = "\033[91m";

constexpr const char* kName[] = {
    R"( _  __ ___  _     __  __   ___  )",
    R"(| |/ /| __|| |   |  \/  | / _ \ )",
    R"(|   < | _| | |__ | |\/| || (_) |)",
    R"(|_|\_\|___||____||_|  |_| \___/ )",
};

} // namespace

std::string cli_logo(std::string_view caption) {
    const std::string edge(43, '_');
    std::string logo = vesk::format("\r\n%s  %s\r\n /%43s\\\r\n", kOrange, edge.c_str(), "");
    for (const char* const& line : kName) {
        const std::string beside{&line == std::end(kName) - 1 ? caption : "     "};
        logo += vesk::format(" |  %s%s  %s%s  |\r\n", kRed, line, beside.c_str(), kOrange);
    }
    return logo + vesk::format(" \\%s/\r\n\r\n", edge.c_str());
}

void cli_main_motd(void*) {
    printf("%s", cli_logo("\033[92m> CLI").c_str());
    printf("\033[97mWelcome to KELMO Strip \033[93mU5\033[97m Command Line Interface!\r\n"
           "Read the manual: %s\r\n"
           "Run `help` or `?` to list available commands\r\n\r\n\033[0m",
           product::cli_manual_url);
    if (const Version* version = version_get()) {
        printf("Firmware version: %s %s (%s%s built on %s)\r\n", version_get_gitbranch(version),
               version_get_version(version), version_get_githash(version),
               version_get_dirty_flag(version) ? "-dirty" : "", version_get_builddate(version));
    }
}
