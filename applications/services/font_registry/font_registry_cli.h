#pragma once

#include "lib/cli/cli_command.h"

/// `fontstat`: lists the cached fonts.
void fontstat_cli_command_entry(PipeSide* pipe, std::string* args, void* context);
