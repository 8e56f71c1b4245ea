#pragma once

/// Starts the updater stage of the update that the pointer file names. Runs instead of the
/// scheduler, and returns, without a word, only if there is none that can be started.
void platform_boot_to_update();
