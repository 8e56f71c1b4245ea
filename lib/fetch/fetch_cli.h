#pragma once

#include "lib/cli/cli_command.h"

/// `fetch [options] <url>`: one request, whose body goes to the shell or into a file.
void fetch_cli_command(PipeSide* pipe, std::string* args, void* context);
