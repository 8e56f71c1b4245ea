/// The command `sysctl`: sets the system knobs.
#pragma once

#include "lib/cli/cli_command.h"

void cli_command_sysctl(PipeSide* pipe, std::string* args, void* context);
