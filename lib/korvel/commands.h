/// The target's table of shell commands.
#pragma once

#include "lib/cli/cli_command.h"

#include <span>

struct KorvelInternalCommandApplication {
    CliCommandExecuteCallback callback;
    const char* name;
    size_t stack_size;
    CliCommandFlag flags = CliCommandFlagDefault;
};

extern const std::span<const KorvelInternalCommandApplication> KORVEL_CLI_COMMANDS;
