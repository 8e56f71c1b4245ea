/*
 * Builds the chip first, since every model takes it, and the identity before the boot loader that
 * looks it up.
 */
#include "sim/coprocessor/channels.h"

namespace sim::coprocessor {

void build() {
    Chip& chip = add<Chip>();
    add_controls(chip);
    add_wifi(chip);
    add_signer(chip);
    add_lights(chip);
    add_smart_home(chip);
    add_bluetooth(chip);
    add_user_data(chip);
    add_shell(chip);
    add_identity(chip);
    add_boot_loader(chip);
}

} // namespace sim::coprocessor
