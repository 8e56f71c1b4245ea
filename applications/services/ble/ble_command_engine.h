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

/// What the caller of a command gets back.
struct BleOutcome {
    bool result = false;
    std::optional<BleState> answer;
};

struct BleCommand {
    BleSystemCommand code;
    /// Null for a command that nobody waits for.
    vesk::Reply<BleOutcome>::Slot* reply = nullptr;
    /// Whether the request leaves room for a `BleState`.
    bool wants_answer = false;
};

struct BleCommandEngine : vesk::Pinned {
    /// `wake` gets the BLE thread to call `ble_command_engine_take_up`, without waiting for it.
    BleCommandEngine(Ble* ble, std::span<const BleCommandHandlers, BleCommandCount> table,
                     vesk::EventLoop& loop, std::function<void()> wake);

    Ble* const ble;
    const std::span<const BleCommandHandlers, BleCommandCount> table;
    const std::function<void()> wake;
    vesk::Queue<BleCommand> queue{10};
    std::optional<BleCommand> current = {};
    /// Ends a command that the co-processor leaves unanswered.
    vesk::LoopTimer unanswered;
};

/// The longest that a command of `code` stays current, whether the co-processor answers or not.
uint32_t ble_command_time_limit_ms(BleSystemCommand code);

/// Any other thread. Blocks until the command is complete, or for a bounded time if the engine
/// does not get to it; false if the queue had no room or the command failed or went unanswered.
bool ble_command_engine_execute(BleCommandEngine* engine, BleSystemCommand code,
                                BleState* answer = nullptr);

/// Starts a command that nobody waits for, ahead of the queue. None may be current.
void ble_command_engine_start(BleCommandEngine* engine, BleSystemCommand code);

/// Starts waiting commands until one stays current.
void ble_command_engine_take_up(BleCommandEngine* engine);

/// Hands a frame to its handler; a frame that has none is a fatal check.
bool ble_command_engine_run(BleCommandEngine* engine, const BleIntercomFrameGeneric& frame);

/// Ends the current command, if `code` is that command or Unknown.
void ble_command_engine_unblock_with_result(BleCommandEngine* engine, bool result,
                                            BleSystemCommand code = BleCommandUnknown,
                                            const std::optional<BleState>& answer = {});
