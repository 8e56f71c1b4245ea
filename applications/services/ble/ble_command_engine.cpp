#include "applications/services/ble/ble_command_engine.h"

namespace {

constexpr char TAG[] = "BleEngine";

constexpr uint32_t kQueueTimeoutMs = 100;

} // namespace

bool BleCommandEngine::execute(BleSystemCommand code, BleState* answer) {
    VeskApiLock lock;
    bool result = false;
    if (!queue_.put({code, &lock, &result, answer}, kQueueTimeoutMs)) {
        VESK_LOG_W(TAG, "Command queue is full");
        return false;
    }
    wake_();
    lock.wait();
    return result;
}

void BleCommandEngine::start(BleSystemCommand code) {
    vesk_check(!current_);
    begin({code});
}

void BleCommandEngine::take_up() {
    while (!current_ && queue_.count() > 0) begin(*queue_.get(0));
}

void BleCommandEngine::begin(const BleCommand& command) {
    current_ = command;
    // A request leaves room for the answer.
    const BleIntercomFrameGeneric frame{
        .command = command.code,
        .source = BleIntercomFrameSourceSystem,
        .frame_type = BleIntercomFrameTypeRequest,
        .data = std::vector<uint8_t>(command.answer ? kBleStateSize : 0)};
    if (!run(frame)) complete(false);
}

bool BleCommandEngine::run(const BleIntercomFrameGeneric& frame) {
    vesk_check(frame.command != BleCommandUnknown && frame.command < BleCommandCount);
    const auto& [request, response] = table_[frame.command];
    if (frame.frame_type == BleIntercomFrameTypeRequest && request) return request(ble_, frame);
    if (frame.frame_type != BleIntercomFrameTypeResponse || !response) vesk_crash("Unknown frame");
    response(ble_, frame);
    return true;
}

void BleCommandEngine::complete(bool result, BleSystemCommand code,
                                const std::optional<BleState>& answer) {
    if (!current_ || (code != BleCommandUnknown && code != current_->code)) {
        VESK_LOG_W(TAG, "No command, skip");
        return;
    }
    const BleCommand command = *std::exchange(current_, std::nullopt);
    if (command.answer && answer) *command.answer = *answer;
    if (command.lock) {
        *command.result = result;
        command.lock->unlock();
    }
    wake_();
}
