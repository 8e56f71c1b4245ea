/// Flashes the co-processor through the text menu of its boot loader, on USART2.
///
/// A run blocks the calling thread, which must have no event loop of its own. It restarts the
/// co-processor twice, and its log is not captured meanwhile.
#pragma once

#include "lib/vesk/base.h"

#include <cstdint>
#include <functional>
#include <string>

enum SlUpdaterStatus : uint8_t {
    SlUpdaterStatusOk,
    SlUpdaterStatusFileNotFound,
    SlUpdaterStatusFailure,
};

enum SlUpdaterProgressPhase : uint8_t {
    SlUpdaterProgressPhaseUploading,
    SlUpdaterProgressPhaseAwaitingInstall,
    SlUpdaterProgressPhaseNone,
};

/// Runs on the calling thread. While installing, the percentage is that of the time limit.
using SlUpdaterProgressCallback =
    std::function<void(SlUpdaterProgressPhase phase, uint8_t percentage)>;

struct SlUpdater;

SlUpdater* sl_updater_alloc();
void sl_updater_free(SlUpdater* instance);
using SlUpdaterPtr = vesk::Owned<SlUpdater, sl_updater_free>;

void sl_updater_set_progress_callback(SlUpdater* instance, SlUpdaterProgressCallback callback);

/// Sends an RPS file: the radio stack or the application. `baud_throttle` is 0 for 921600 baud to 5
/// for 9600. Ok only when the boot loader has reported success.
SlUpdaterStatus sl_updater_run(SlUpdater* instance, const char* firmware_path, bool is_stack_image,
                               uint8_t install_timeout_seconds, uint8_t baud_throttle);

/// Only reads the boot loader's version.
SlUpdaterStatus sl_update_probe(SlUpdater* instance, uint8_t baud_throttle, std::string* version);
