#include "sim/host/unanswered_syns.h"

#include <algorithm>

namespace sim {
namespace {

using packet::Tcp;

/// A real host's first retransmission time-out (RFC 6298), doubled after each retransmission.
constexpr Time kFirstWait = 1_s;
/// libslirp's first retransmission of a SYN: 12 of its 500 ms ticks, as it assumes 3 s of
/// round-trip time that nothing has measured yet.
constexpr Time kStackRetransmits = 6_s;
/// libslirp gives up a connection that is still opening after 75 s.
constexpr Time kStackGivesUp = 75_s;

} // namespace

void UnansweredSyns::from_stack(wire::View frame, Time now, int client) {
    const std::optional<Tcp> segment = packet::parse_tcp(frame);
    if (!segment) return;
    const Key key{segment->from.address, segment->from.port, segment->to.address, segment->to.port};
    if ((segment->flags & (packet::kSyn | packet::kAck | packet::kRst)) == packet::kSyn) {
        if (const auto found = resending_.find(key);
            found != resending_.end() && found->second.sequence == segment->sequence) {
            hand_over(key, found->second);
            return;
        }
        if (const auto found = remembered_.find(key);
            found != remembered_.end() && found->second.sequence == segment->sequence) {
            return;
        }
        forget(key);
        forget_given_up(now);
        resending_.emplace(key, Syn{.frame{frame.begin(), frame.end()},
                                    .sequence = segment->sequence,
                                    .client = client,
                                    .sent = now,
                                    .wait = kFirstWait,
                                    .due = now + kFirstWait});
        return;
    }
    // A reset answers what the device sent for an older connection of the same ports, and leaves
    // libslirp waiting for this one's answer. Anything else comes from a connection past its SYN.
    if (!segment->has(packet::kRst)) forget(key);
}

void UnansweredSyns::to_stack(wire::View frame) {
    const std::optional<Tcp> segment = packet::parse_tcp(frame);
    if (!segment || !segment->has(packet::kAck)) return;
    const Key key{segment->to.address, segment->to.port, segment->from.address, segment->from.port};
    const auto sequence = [&]() -> std::optional<uint32_t> {
        if (const auto found = resending_.find(key); found != resending_.end()) {
            return found->second.sequence;
        }
        if (const auto found = remembered_.find(key); found != remembered_.end()) {
            return found->second.sequence;
        }
        return {};
    }();
    // Only an answer that acknowledges this very SYN counts; libslirp resets any other.
    const bool answers = segment->has(packet::kSyn) || segment->has(packet::kRst);
    if (sequence && answers && segment->acknowledged == *sequence + 1) forget(key);
}

Time UnansweredSyns::next_due() const {
    Time due = kNever;
    for (const auto& [key, syn] : resending_) due = std::min(due, syn.due);
    return due;
}

std::vector<wire::Bytes> UnansweredSyns::take_due(Time now, const Waiting& waiting) {
    std::vector<wire::Bytes> frames;
    std::vector<Key> done;
    for (auto& [key, syn] : resending_) {
        if (syn.due > now) continue;
        if (!waiting(syn.client, std::get<1>(key))) {
            done.push_back(key);
            continue;
        }
        frames.push_back(syn.frame);
        syn.wait *= 2;
        syn.due += syn.wait;
        if (syn.due - syn.sent >= kStackRetransmits) done.push_back(key);
    }
    for (const Key& key : done) hand_over(key, resending_.at(key));
    forget_given_up(now);
    return frames;
}

void UnansweredSyns::hand_over(const Key& key, const Syn& syn) {
    remembered_.insert_or_assign(key, Remembered{syn.sequence, syn.sent + kStackGivesUp});
    resending_.erase(key);
}

void UnansweredSyns::forget(const Key& key) {
    resending_.erase(key);
    remembered_.erase(key);
}

void UnansweredSyns::forget_given_up(Time now) {
    if (now - pruned_at_ < 1_s) return;
    std::erase_if(remembered_, [&](const auto& entry) { return entry.second.until <= now; });
    pruned_at_ = now;
}

} // namespace sim
