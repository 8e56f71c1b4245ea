#pragma once

#include "lib/cli/cli_command.h"

/// `crypto_backup`: keeps a copy of the co-processor's crypto user data on the recovery volume.
void crypto_backup_client_command(PipeSide* pipe, std::string* args, void* context);
