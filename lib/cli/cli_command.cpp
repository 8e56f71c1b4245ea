#include "lib/cli/cli_command.h"

#include <cstdio>

void cli_print_usage(const char* cmd, const char* usage, const char* arg) {
    vesk_check(cmd && usage);
    if (arg) printf("%s: illegal option -- %s\r\n", cmd, arg);
    printf("usage: %s %s", cmd, usage);
}

bool cli_is_pipe_broken_or_is_etx_next_char(PipeSide* pipe) {
    if (pipe_state(pipe) == PipeStateBroken) return true;
    char c = '\0';
    if (pipe_bytes_available(pipe) > 0) vesk_thread_stdin_read(&c, 1, VeskWaitForever);
    return c == CliKeyETX;
}
