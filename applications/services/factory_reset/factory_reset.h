/// Takes the device back to the state in which it left the factory.
#pragma once

#include "applications/services/updater/updater.h"

/// Forgets the Bluetooth and Matter pairings, formats "/ext", clears the backup SRAM's flags and
/// has the updater install the recovery image. The caller must hold an update session. Blocks, and
/// reports each step on the calling thread's standard output.
///
/// True: the device is about to restart. False: the recovery image could not be prepared, and the
/// device runs on, wiped.
bool factory_reset_perform(Updater* updater, bool shipping_mode);
