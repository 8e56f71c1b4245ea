/// The shell command `audio`.
#pragma once

#include "lib/cli/cli_command.h"

void cli_command_audio(PipeSide* pipe, std::string* args, void* context);
