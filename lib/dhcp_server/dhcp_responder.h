/// The lease table and the messages of the DHCP server (RFC 2131), apart from the network.
#pragma once

#include "lib/bytes/bytes.h"
#include "lib/dhcp_server/dhcp_server.h"

#include <array>
#include <optional>
#include <vector>

using DhcpMessage = std::array<uint8_t, 516>;

class DhcpResponder {
public:
    /// Of the server's interface, in network byte order. `config.netif` is not used.
    DhcpResponder(const DhcpServerConfig& config, uint32_t address, uint32_t netmask);

    using Mac = std::array<uint8_t, 6>;

    struct DhcpServerEntry {
        Mac mac{}; ///< All zero while the lease is free.
        uint32_t addr = 0;
        uint32_t lease_time_s = 0;

        bool operator==(const DhcpServerEntry&) const = default;
    };

    /// An Offer or an Ack. Whatever cannot be granted gets no answer.
    std::optional<DhcpMessage> answer(ByteView request);

    const std::vector<DhcpServerEntry>& leases() const { return leases_; }

private:
    DhcpServerEntry* find_lease(const Mac& mac);
    const DhcpServerEntry* offer(const Mac& mac);
    const DhcpServerEntry* assign(const Mac& mac, ByteView requested_address);
    DhcpMessage reply(ByteView request, uint8_t type, const DhcpServerEntry& lease) const;

    DhcpServerConfig config_;
    uint32_t address_;
    uint32_t netmask_;
    std::vector<DhcpServerEntry> leases_;
};
