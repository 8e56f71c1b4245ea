/// The shell command `power`.
#pragma once

#include "lib/cli/cli_command.h"

void power_cli_command(PipeSide* pipe, std::string* args, void* context);
