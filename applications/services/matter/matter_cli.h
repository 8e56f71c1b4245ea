#pragma once

#include "lib/cli/cli_command.h"

/// `matter`: a sub-shell for the switch, commissioning and the certification declaration.
void matter_cli_command(PipeSide* pipe, std::string* args, void* context);
