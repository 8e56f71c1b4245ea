/// The shell command `sl_cli`.
#pragma once

#include "lib/cli/cli_command.h"

void cli_command_sl_cli(PipeSide* pipe, std::string* args, void* context);
