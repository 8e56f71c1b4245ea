/// The commands that belong to no service.
#pragma once

#include "lib/cli/cli_command.h"

void cli_command_free(PipeSide* pipe, std::string* args, void* context);
void cli_command_free_blocks(PipeSide* pipe, std::string* args, void* context);
void cli_command_uptime(PipeSide* pipe, std::string* args, void* context);
void cli_command_echo(PipeSide* pipe, std::string* args, void* context);
void cli_command_log(PipeSide* pipe, std::string* args, void* context);
void cli_command_top(PipeSide* pipe, std::string* args, void* context);
