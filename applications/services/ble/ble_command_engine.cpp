#include "applications/services/ble/ble_command_engine.h"

namespace {

constexpr char TAG[] = "BleEngine";

constexpr uint32_t kQueueTimeoutMs = 100;

void begin(BleCommandEngine* engine, const BleCommand& command) {
    engine->current = command;
    // A request leaves room for the answer.
    const BleIntercomFrameGeneric frame{
        .command = command.code,
        .source = BleIntercomFrameSourceSystem,
        .frame_type = BleIntercomFrameTypeRequest,
        .data = std::vector<uint8_t>(command.answer ? kBleStateSize : 0)};
    if (!ble_command_engine_run(engine, frame)) {
        ble_command_engine_unblock_with_result(engine, false);
    }
}

} // namespace

bool ble_command_engine_execute(BleCommandEngine* engine, BleSystemCommand code, BleState* answer) {
    VeskApiLock lock;
    bool result = false;
    if (!engine->queue.put({code, &lock, &result, answer}, kQueueTimeoutMs)) {
        VESK_LOG_W(TAG, "Command queue is full");
        return false;
    }
    engine->wake();
    lock.wait();
    return result;
}

void ble_command_engine_start(BleCommandEngine* engine, BleSystemCommand code) {
    vesk_check(!engine->current);
    begin(engine, {code});
}

void ble_command_engine_take_up(BleCommandEngine* engine) {
    while (!engine->current && engine->queue.count() > 0) begin(engine, *engine->queue.get(0));
}

bool ble_command_engine_run(BleCommandEngine* engine, const BleIntercomFrameGeneric& frame) {
    vesk_check(frame.command != BleCommandUnknown && frame.command < BleCommandCount);
    const auto& [request, response] = engine->table[frame.command];
    if (frame.frame_type == BleIntercomFrameTypeRequest && request) {
        return request(engine->ble, frame);
    }
    if (frame.frame_type != BleIntercomFrameTypeResponse || !response) vesk_crash("Unknown frame");
    response(engine->ble, frame);
    return true;
}

void ble_command_engine_unblock_with_result(BleCommandEngine* engine, bool result,
                                            BleSystemCommand code,
                                            const std::optional<BleState>& answer) {
    if (!engine->current || (code != BleCommandUnknown && code != engine->current->code)) {
        VESK_LOG_W(TAG, "No command, skip");
        return;
    }
    const BleCommand command = *std::exchange(engine->current, std::nullopt);
    if (command.answer && answer) *command.answer = *answer;
    if (command.lock) {
        *command.result = result;
        command.lock->unlock();
    }
    engine->wake();
}
