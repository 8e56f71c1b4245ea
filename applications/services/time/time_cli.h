/// The shell commands `date` and `timezone`.
#pragma once

#include "lib/cli/cli_command.h"

void cli_command_date(PipeSide* pipe, std::string* args, void* context);
void cli_command_timezone(PipeSide* pipe, std::string* args, void* context);
