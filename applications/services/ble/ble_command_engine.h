/// Keeps one system command in flight at a time. BLE thread, except where noted.
#pragma once

#include "applications/services/ble/ble_frame.h"

enum BleSystemCommand : uint8_t {
    BleCommandUnknown,
    BleCommandInit,
    BleCommandDeinit,
    BleCommandEnable,
    BleCommandDisable,
    BleCommandGetStatus,
    BleCommandSetStatus,
    BleCommandForgetPairing,
    BleCommandCount,
};

/// A request of this side's fails if its handler returns false. Otherwise it stays current until
/// some handler completes it.
struct BleCommandHandlers {
    bool (*request)(Ble* ble, const BleIntercomFrameGeneric& frame) = nullptr;
    void (*response)(Ble* ble, const BleIntercomFrameGeneric& frame) = nullptr;
};

class BleCommandEngine : vesk::Pinned {
public:
    /// `wake` must get the BLE thread to call `take_up`, without waiting for it.
    BleCommandEngine(Ble* ble, std::span<const BleCommandHandlers, BleCommandCount> table,
                     std::function<void()> wake)
        : ble_{ble}, table_{table}, wake_{std::move(wake)} {}

    /// Any other thread. Blocks until the command is complete; false if the queue had no room.
    bool execute(BleSystemCommand code, BleState* answer = nullptr);

    /// Starts a command that nobody waits for, ahead of the queue. None may be current.
    void start(BleSystemCommand code);

    /// Starts waiting commands until one stays current.
    void take_up();

    /// Hands a frame to its handler; a frame that has none is a fatal check.
    bool run(const BleIntercomFrameGeneric& frame);

    /// Ends the current command, if `code` is that command or Unknown.
    void complete(bool result, BleSystemCommand code = BleCommandUnknown,
                  const std::optional<BleState>& answer = {});

private:
    struct BleCommand {
        BleSystemCommand code;
        /// These are the caller's, and null without one.
        VeskApiLock* lock = nullptr;
        bool* result = nullptr;
        BleState* answer = nullptr;
    };

    void begin(const BleCommand& command);

    Ble* const ble_;
    const std::span<const BleCommandHandlers, BleCommandCount> table_;
    const std::function<void()> wake_;
    vesk::Queue<BleCommand> queue_{10};
    std::optional<BleCommand> current_;
};
