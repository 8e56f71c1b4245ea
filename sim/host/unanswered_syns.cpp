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
    const auto found = syns_.find(key);
    if ((segment->flags & (packet::kSyn | packet::kAck | packet::kRst)) == packet::kSyn) {
        if (found != syns_.end() && found->second.sequence == segment->sequence) {
            hand_over(found->second);
            return;
        }
        syns_.insert_or_assign(key, Syn{.frame{frame.begin(), frame.end()},
                                        .sequence = segment->sequence,
                                        .client = client,
                                        .sent = now,
                                        .wait = kFirstWait,
                                        .due = now + kFirstWait});
        return;
    }
    // A reset answers what the device sent for an older connection of the same ports, and leaves
    // libslirp waiting for this one's answer. Anything else comes from a connection past its SYN.
    if (found != syns_.end() && !segment->has(packet::kRst)) syns_.erase(found);
}

void UnansweredSyns::to_stack(wire::View frame) {
    const std::optional<Tcp> segment = packet::parse_tcp(frame);
    if (!segment) return;
    const Key key{segment->to.address, segment->to.port, segment->from.address, segment->from.port};
    const auto found = syns_.find(key);
    if (found == syns_.end()) return;
    // Only an answer that acknowledges this very SYN counts; libslirp resets any other.
    const bool acknowledges =
        segment->has(packet::kAck) && segment->acknowledged == found->second.sequence + 1;
    if (acknowledges && (segment->has(packet::kSyn) || segment->has(packet::kRst))) {
        syns_.erase(found);
    }
}

Time UnansweredSyns::next_due() const {
    Time due = kNever;
    for (const auto& [key, syn] : syns_) due = std::min(due, syn.due);
    return due;
}

std::vector<wire::Bytes> UnansweredSyns::take_due(Time now, const Waiting& waiting) {
    std::vector<wire::Bytes> frames;
    for (auto& [key, syn] : syns_) {
        if (!syn.resending || syn.due > now) continue;
        if (!waiting(syn.client, std::get<1>(key))) {
            hand_over(syn);
            continue;
        }
        frames.push_back(syn.frame);
        syn.wait *= 2;
        syn.due += syn.wait;
        if (syn.due - syn.sent >= kStackRetransmits) hand_over(syn);
    }
    std::erase_if(syns_, [&](const auto& entry) {
        return !entry.second.resending && entry.second.due <= now;
    });
    return frames;
}

void UnansweredSyns::hand_over(Syn& syn) {
    syn.resending = false;
    syn.due = syn.sent + kStackGivesUp;
}

} // namespace sim
