#include "applications/services/network/netstat_cli.h"

#include "lib/netstat/netstat.h"

#include <cstdio>

namespace {

constexpr uint32_t kRefreshPeriodMs = 1000;

struct NetstatCliArguments {
    bool continuous = false;
    bool help = false;
    bool stats = false;
};

NetstatCliArguments read_arguments(std::string* args) {
    NetstatCliArguments arguments;
    for (std::string word; args_read_string_and_trim(args, &word);) {
        if (word == "-c" || word == "--continuous") {
            arguments.continuous = true;
        } else if (word == "-s" || word == "--stats") {
            arguments.stats = true;
        } else if (word == "-h" || word == "--help") {
            arguments.help = true;
        } else {
            printf("Unknown argument: %s\r\n", word.c_str());
            return {.help = true};
        }
    }
    return arguments;
}

void print_usage() {
    printf("Usage: netstat [options]\r\n"
           "Print network stack state.\r\n"
           "Options:\r\n"
           "  -c, --continuous    Continuous output mode (refresh every 1s)\r\n"
           "  -s, --stats         Show lwIP buffer statistics\r\n"
           "  -h, --help          Show this help message\r\n");
}

} // namespace

void netstat_cli_command_entry(PipeSide* pipe, std::string* args, void*) {
    const NetstatCliArguments arguments = read_arguments(args);
    if (arguments.help) return print_usage();

    const auto format_table = arguments.stats ? netstat_format_pools : netstat_format_connections;
    if (!arguments.continuous) {
        printf("%s", format_table().c_str());
        return;
    }
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) {
        printf("\033[1;1H%s\033[0J", format_table().c_str());
        vesk_thread_stdout_flush();
        vesk_delay_ms(kRefreshPeriodMs);
    }
}
