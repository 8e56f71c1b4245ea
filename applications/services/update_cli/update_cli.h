/// The shell commands `update` and `tar`.
#pragma once

#include "lib/cli/cli_command.h"

void update_cli_command(PipeSide* pipe, std::string* args, void* context);
void tar_command(PipeSide* pipe, std::string* args, void* context);
