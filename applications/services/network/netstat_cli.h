/// The command `netstat`: connections or memory pools, once or every second.
#pragma once

#include "lib/cli/cli_command.h"

void netstat_cli_command_entry(PipeSide* pipe, std::string* args, void* context);
