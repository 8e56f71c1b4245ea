/// The command `device_info`: prints every property.
#pragma once

#include "lib/cli/cli_command.h"

void cli_command_device_info(PipeSide* pipe, std::string* args, void* context);
