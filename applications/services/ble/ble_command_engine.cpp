#include "applications/services/ble/ble_command_engine.h"

namespace {

constexpr char TAG[] = "BleEngine";

constexpr uint32_t kQueueTimeoutMs = 100;
/// Initialisation takes a frame for each of the six services as well.
constexpr uint32_t kInitTimeLimitMs = 10'000;
constexpr uint32_t kCommandTimeLimitMs = 5000;
/// A caller may find one other command in progress, and the thread late to notice the time.
constexpr uint32_t kCallerMarginMs = kInitTimeLimitMs + 1000;

void begin(BleCommandEngine* engine, const BleCommand& command) {
    engine->current = command;
    const BleIntercomFrameGeneric frame{
        .command = command.code,
        .source = BleIntercomFrameSourceSystem,
        .frame_type = BleIntercomFrameTypeRequest,
        .data = std::vector<uint8_t>(command.wants_answer ? kBleStateSize : 0)};
    if (!ble_command_engine_run(engine, frame)) {
        ble_command_engine_unblock_with_result(engine, false);
    } else if (engine->current) {
        engine->unanswered.start(ble_command_time_limit_ms(command.code));
    }
}

} // namespace

BleCommandEngine::BleCommandEngine(Ble* ble,
                                   std::span<const BleCommandHandlers, BleCommandCount> table,
                                   vesk::EventLoop& loop, std::function<void()> wake)
    : ble{ble}, table{table}, wake{std::move(wake)},
      unanswered{loop, VeskEventLoopTimerTypeOnce, [this] {
                     if (!current) return;
                     VESK_LOG_W(TAG, "No answer to command %d", current->code);
                     ble_command_engine_unblock_with_result(this, false);
                 }} {}

uint32_t ble_command_time_limit_ms(BleSystemCommand code) {
    return code == BleCommandInit ? kInitTimeLimitMs : kCommandTimeLimitMs;
}

bool ble_command_engine_execute(BleCommandEngine* engine, BleSystemCommand code, BleState* answer) {
    vesk::Reply<BleOutcome> reply;
    if (!engine->queue.put({code, reply.share(), answer != nullptr}, kQueueTimeoutMs)) {
        reply.take_back();
        VESK_LOG_W(TAG, "Command queue is full");
        return false;
    }
    engine->wake();
    const std::optional<BleOutcome> outcome =
        reply.wait(ble_command_time_limit_ms(code) + kCallerMarginMs);
    if (!outcome) {
        VESK_LOG_W(TAG, "Command %d was not taken up in time", code);
        return false;
    }
    if (answer && outcome->answer) *answer = *outcome->answer;
    return outcome->result;
}

void ble_command_engine_start(BleCommandEngine* engine, BleSystemCommand code) {
    vesk_check(!engine->current);
    begin(engine, {code});
}

void ble_command_engine_take_up(BleCommandEngine* engine) {
    while (!engine->current && engine->queue.count() > 0) {
        const BleCommand command = *engine->queue.get(0);
        // Its caller has given up, and would not learn of the outcome.
        if (command.reply && command.reply->is_abandoned()) {
            command.reply->fulfil();
        } else {
            begin(engine, command);
        }
    }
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
    engine->unanswered.stop();
    const BleCommand command = *std::exchange(engine->current, std::nullopt);
    if (command.reply) {
        command.reply->value = {result, command.wants_answer ? answer : std::nullopt};
        command.reply->fulfil();
    }
    engine->wake();
}
