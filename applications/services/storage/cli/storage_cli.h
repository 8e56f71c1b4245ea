/// The shell command "storage".
#pragma once

#include "lib/cli/cli_command.h"

void storage_command(PipeSide* pipe, std::string* args, void* context);
