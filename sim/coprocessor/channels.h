/// Each of these adds one channel's model to the board, and lives in that model's file.
#pragma once

#include "sim/coprocessor/coprocessor.h"

namespace sim::coprocessor {

void add_controls(Chip& chip);
void add_wifi(Chip& chip);
void add_signer(Chip& chip);
void add_lights(Chip& chip);
void add_smart_home(Chip& chip);
void add_bluetooth(Chip& chip);
void add_user_data(Chip& chip);
void add_shell(Chip& chip);
void add_identity(Chip& chip);
/// No channel; it needs the identity.
void add_boot_loader(Chip& chip);

} // namespace sim::coprocessor
