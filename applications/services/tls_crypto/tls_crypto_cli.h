#pragma once

#include "lib/cli/cli_command.h"

/// Has the co-processor sign random messages until Ctrl+C, and reports only failures.
void cli_command_tls_crypto_test(PipeSide* pipe, std::string* args, void* context);
