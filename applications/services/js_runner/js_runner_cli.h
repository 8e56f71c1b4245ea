/// The shell command `js`: runs a module or a REPL, or aborts the running script.
#pragma once

#include "lib/cli/cli_command.h"

void cli_command_js(PipeSide* pipe, std::string* args, void* context);
