/// The shell command `input`.
#pragma once

#include "lib/cli/cli_command.h"

void input_cli_command(PipeSide* pipe, std::string* args, void* context);
