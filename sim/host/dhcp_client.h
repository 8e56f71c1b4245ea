/// Obtains one address by DHCP, asking again every second until it has one.
#pragma once

#include "sim/core/clock.h"
#include "sim/host/network.h"
#include "sim/host/packet.h"

namespace sim {

class DhcpClient {
public:
    struct Lease {
        uint32_t address;
        uint32_t netmask;
        uint32_t server;
    };

    /// The computer's own, which it asks for its lease with.
    static constexpr packet::Mac kMac{0x52, 0x55, 0, 0, 0, 1};

    /// Sends its first message at once.
    explicit DhcpClient(Network::Transmit transmit);

    /// Returns the lease when `frame` is its acknowledgement.
    std::optional<Lease> receive(wire::View frame);

private:
    void discover();
    void send(uint8_t type, wire::View more_options = {});

    Network::Transmit transmit_;
    Timer retry_{[this] { discover(); }};
};

} // namespace sim
