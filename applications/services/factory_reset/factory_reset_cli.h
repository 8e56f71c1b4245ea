/// The shell command `factory_reset`.
#pragma once

#include "lib/cli/cli_command.h"

void cli_command_factory_reset(PipeSide* pipe, std::string* args, void* context);
