/// The shell command `status_lights`.
#pragma once

#include "lib/cli/cli_command.h"

void status_lights_cli_command(PipeSide* pipe, std::string* args, void* context);
