#pragma once

#include "lib/cli/cli_command.h"

/// Has the co-processor sign random messages until Ctrl+C, and reports only failures.
void tls_crypto_test_command(PipeSide* pipe, std::string* args, void* context);
