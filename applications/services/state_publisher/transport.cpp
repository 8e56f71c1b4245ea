#include "applications/services/state_publisher/transport.h"

#include "applications/services/state_publisher/state_publisher_i.h"

namespace {

constexpr size_t kMaxSequentialUpdates = 128;

} // namespace

void Transport::store(const SharedStateUpdate& update) {
    if (update->member() != KLP_State_StateUpdate_input_tag) {
        state_updates[update->member()] = update;
        return;
    }
    if (seq_updates.size() == kMaxSequentialUpdates) {
        VESK_LOG_W(kStatePublisherTag, "Sequential updates full, dropping");
        seq_updates.clear();
    }
    seq_updates.push_back(update);
}

bool Transport::send_out(bool heartbeat) {
    std::vector<SharedStateUpdate> updates = std::exchange(seq_updates, {});
    for (SharedStateUpdate& latest : state_updates) {
        if (latest) updates.push_back(std::move(latest));
    }
    if (updates.empty() && !heartbeat) return false;
    if (const SharedByteArray message = state_publisher_serialize(updates)) cb(message);
    return true;
}

void Transport::send_snapshot(std::span<const SharedStateUpdate> snapshot,
                              const LatestUpdates& before) {
    const SharedByteArray message = state_publisher_serialize(snapshot);
    if (!message) return;
    cb(message);
    for (const SharedStateUpdate& update : snapshot) {
        SharedStateUpdate& waiting = state_updates[update->member()];
        if (waiting == before[update->member()]) waiting.reset();
    }
}
