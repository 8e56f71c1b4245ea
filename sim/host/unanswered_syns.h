/// Sends a SYN of libslirp's again while the device has not answered it, as a real host would.
///
/// libslirp first retransmits a SYN after 6 s, where a real host does after 1 s and then backs
/// off, doubling the wait. A SYN that meets the device's TIME-WAIT of the same ports is answered
/// with the old connection's ACK; libslirp's reset ends that TIME-WAIT, and the client then waits
/// for the next SYN. Here libslirp's own frame goes to the device again 1 s after it was sent and
/// then 2 s later, until libslirp's own retransmission is due, which is sound TCP: a duplicate
/// SYN. It stops once the device has answered the SYN or refused it with a reset, the two answers
/// that a host in SYN-SENT accepts, or once libslirp has moved on. A SYN that libslirp sends again
/// itself is never taken for a new one, for as long as libslirp tries to connect. Nor does it go
/// out again once its client has left: libslirp does not look at a client's socket before the
/// device has answered, and goes on retransmitting for one that a real host would have closed.
///
/// It reads every frame that passes between libslirp and the device, and has no thread of its own:
/// its owner asks for the due SYNs at the time that `next_due` names.
#pragma once

#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "sim/core/clock.h"
#include "sim/host/packet.h"

namespace sim {

class UnansweredSyns {
public:
    /// Whether the client of libslirp's port `port` still waits, on its socket `client`.
    using Waiting = std::function<bool(int client, uint16_t port)>;

    /// A frame that libslirp sends to the device. A SYN opens a connection for `client`.
    void from_stack(wire::View frame, Time now, int client = -1);
    /// A frame from the device, before libslirp has it.
    void to_stack(wire::View frame);

    /// When a SYN is next due again, or `kNever`.
    Time next_due() const;
    /// The SYNs due again by `now`, for the device, but for those of clients that have left.
    std::vector<wire::Bytes> take_due(Time now, const Waiting& waiting);

    /// How many SYNs it follows, and how many of those it only remembers.
    size_t followed() const { return resending_.size() + remembered_.size(); }
    size_t remembered() const { return remembered_.size(); }

private:
    /// libslirp's address and port, then the device's.
    using Key = std::tuple<uint32_t, uint16_t, uint32_t, uint16_t>;

    struct Syn {
        wire::Bytes frame;
        uint32_t sequence = 0;
        int client = -1;
        Time sent = 0;
        Time wait = 0;
        Time due = 0;
    };

    /// A SYN that libslirp's own retransmissions serve, until libslirp gives up.
    struct Remembered {
        uint32_t sequence = 0;
        Time until = 0;
    };

    void hand_over(const Key& key, const Syn& syn);
    void forget(const Key& key);
    void forget_given_up(Time now);

    /// Only these are due again, so that a crowd of clients that left costs no time per frame.
    std::map<Key, Syn> resending_;
    std::map<Key, Remembered> remembered_;
    Time pruned_at_ = 0;
};

} // namespace sim
