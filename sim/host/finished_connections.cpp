#include "sim/host/finished_connections.h"

namespace sim {
namespace {

using packet::Tcp;

/// libslirp gives up a connection whose close goes unanswered within ten minutes (its idle limit
/// in FIN-WAIT-2), and so does the device, so a close that is followed longer has been lost.
constexpr Time kLongestClose = 600_s;

} // namespace

void FinishedConnections::from_stack(wire::View frame, Time now) {
    const std::optional<Tcp> segment = packet::parse_tcp(frame);
    if (!segment) return;
    const Key key{segment->from.address, segment->from.port, segment->to.address, segment->to.port};
    if (segment->has(packet::kRst)) {
        closing_.erase(key);
        return;
    }
    Closing* closing = follow(key, segment->has(packet::kFin), now);
    if (!closing) return;
    closing->stack_mac = segment->from.mac;
    if (segment->has(packet::kFin) && !closing->stack_fin) {
        closing->stack_fin = segment->end() - 1;
        closing->stack_closed_first = !closing->device_fin;
    }
    if (segment->has(packet::kAck) && closing->device_fin &&
        segment->acknowledged == *closing->device_fin + 1) {
        closing->device_fin_acknowledged = true;
    }
    finish_if_done(key, *closing);
}

void FinishedConnections::to_stack(wire::View frame, Time now) {
    const std::optional<Tcp> segment = packet::parse_tcp(frame);
    if (!segment) return;
    const Key key{segment->to.address, segment->to.port, segment->from.address, segment->from.port};
    if (segment->has(packet::kRst)) {
        closing_.erase(key);
        return;
    }
    Closing* closing = follow(key, segment->has(packet::kFin), now);
    if (!closing) return;
    closing->device_mac = segment->from.mac;
    if (segment->has(packet::kFin) && !closing->device_fin) {
        closing->device_fin = segment->end() - 1;
    }
    if (segment->has(packet::kAck) && closing->stack_fin &&
        segment->acknowledged == *closing->stack_fin + 1) {
        closing->stack_fin_acknowledged = true;
    }
    finish_if_done(key, *closing);
}

auto FinishedConnections::follow(const Key& key, bool is_fin, Time now) -> Closing* {
    if (const auto found = closing_.find(key); found != closing_.end()) return &found->second;
    if (!is_fin) return nullptr;
    if (now - pruned_at_ >= kLongestClose) {
        std::erase_if(closing_,
                      [&](const auto& entry) { return now - entry.second.since >= kLongestClose; });
        pruned_at_ = now;
    }
    return &closing_.emplace(key, Closing{.since = now}).first->second;
}

void FinishedConnections::finish_if_done(const Key& key, const Closing& closing) {
    if (!closing.stack_fin_acknowledged || !closing.device_fin_acknowledged) return;
    if (closing.stack_closed_first) {
        const auto& [stack_address, stack_port, device_address, device_port] = key;
        // TIME-WAIT takes a reset at the device's next sequence number. Without an ACK, it cannot
        // end a newer connection of the same ports that is still opening.
        resets_.push_back(packet::build_tcp({
            .from = {closing.device_mac, device_address, device_port},
            .to = {closing.stack_mac, stack_address, stack_port},
            .sequence = *closing.device_fin + 1,
            .flags = packet::kRst,
        }));
    }
    closing_.erase(key);
}

} // namespace sim
