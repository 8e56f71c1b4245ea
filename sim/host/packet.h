/// As much of Ethernet, ARP, IPv4, UDP and TCP as the host's side needs. Addresses are in host
/// order.
#pragma once

#include <array>
#include <optional>

#include "sim/host/wire.h"

namespace sim::packet {

using Mac = std::array<uint8_t, 6>;

constexpr uint32_t ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

constexpr uint32_t kBroadcast = ipv4(255, 255, 255, 255);
constexpr uint16_t kDnsPort = 53;
constexpr uint16_t kDhcpServerPort = 67;
constexpr uint16_t kDhcpClientPort = 68;

struct Endpoint {
    Mac mac;
    uint32_t address;
    uint16_t port;
};

struct Udp {
    Endpoint from;
    Endpoint to;
    wire::View payload;
};

/// TCP's flags, as in its header.
enum TcpFlag : uint8_t { kFin = 0x01, kSyn = 0x02, kRst = 0x04, kAck = 0x10 };

/// A segment; its options are not kept.
struct Tcp {
    Endpoint from;
    Endpoint to;
    uint32_t sequence = 0;
    uint32_t acknowledged = 0;
    uint8_t flags = 0;
    uint16_t window = 0;
    wire::View payload{};

    bool has(TcpFlag flag) const { return (flags & flag) != 0; }
    /// The sequence number after the segment's data, SYN and FIN.
    uint32_t end() const {
        return sequence + static_cast<uint32_t>(payload.size()) + has(kSyn) + has(kFin);
    }
};

/// Each answers nothing for a frame of another kind.
std::optional<uint32_t> arp_sender(wire::View frame);
std::optional<uint32_t> ip_destination(wire::View frame);
std::optional<Udp> parse_udp(wire::View frame);
std::optional<Tcp> parse_tcp(wire::View frame);

wire::Bytes build_udp(const Udp& datagram);
/// With no options.
wire::Bytes build_tcp(const Tcp& segment);

} // namespace sim::packet
