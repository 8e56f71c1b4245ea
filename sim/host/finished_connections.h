/// Ends what libslirp keeps of a TCP connection once both ends have finished it.
///
/// libslirp keeps a connection that it closed first in TIME-WAIT for 10 s. A client on the host
/// that connects again from the same port within that time gets a second connection of the same
/// addresses and ports inside libslirp, whose lookup remembers the connection that it served last:
/// it takes the device's SYN-ACK for the old one's and answers it with a stale ACK or a reset, and
/// the handshake waits for the device's retransmission. A real computer on the link refuses a port
/// that it still holds, or ends the old connection to reuse it. Here the old one ends as soon as
/// the device has acknowledged libslirp's FIN and libslirp the device's, with a reset that libslirp
/// takes as the device's.
///
/// It reads every frame that passes between libslirp and the device, and has no thread of its own.
#pragma once

#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/core/clock.h"
#include "sim/host/packet.h"

namespace sim {

class FinishedConnections {
public:
    /// A frame that libslirp sends to the device.
    void from_stack(wire::View frame, Time now);
    /// A frame from the device, before libslirp has it.
    void to_stack(wire::View frame, Time now);

    /// The resets due to libslirp since the last call. Give them to it once the call that is
    /// serving it has returned, and before the device's next frame.
    std::vector<wire::Bytes> take_resets() { return std::exchange(resets_, {}); }

    /// How many connections it follows between their first FIN and their end.
    size_t followed() const { return closing_.size(); }

private:
    /// libslirp's address and port, then the device's.
    using Key = std::tuple<uint32_t, uint16_t, uint32_t, uint16_t>;

    /// A connection that one end has begun to close.
    struct Closing {
        Time since = 0;
        packet::Mac stack_mac{};
        packet::Mac device_mac{};
        /// The sequence numbers of each end's FIN.
        std::optional<uint32_t> stack_fin;
        std::optional<uint32_t> device_fin;
        /// libslirp sent its FIN before the device's reached it, so it will wait in TIME-WAIT.
        bool stack_closed_first = false;
        bool stack_fin_acknowledged = false;
        bool device_fin_acknowledged = false;
    };

    Closing* follow(const Key& key, bool is_fin, Time now);
    void finish_if_done(const Key& key, const Closing& closing);

    std::map<Key, Closing> closing_;
    Time pruned_at_ = 0;
    std::vector<wire::Bytes> resets_;
};

} // namespace sim
