/// The command `loader`: opens an app through the desktop, or stops the running one.
#pragma once

#include "lib/cli/cli_command.h"

void loader_cli_command(PipeSide* pipe, std::string* args, void* context);
