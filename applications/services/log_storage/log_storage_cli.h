/// The command `log_dump`: saves the captured logs.
#pragma once

#include "lib/cli/cli_command.h"

void log_storage_cli_command_entry(PipeSide* pipe, std::string* args, void* context);
