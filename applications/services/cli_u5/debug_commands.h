/// The factory commands, which exist only while the Debug flag is set.
#pragma once

#include "lib/cli/cli_command.h"

void cli_command_gpio(PipeSide* pipe, std::string* args, void* context);
void cli_command_otp(PipeSide* pipe, std::string* args, void* context);
