#include "lib/dhcp_server/dhcp_responder.h"

#include <algorithm>

namespace {

constexpr uint32_t kLeaseTimeSeconds = 86400;

constexpr uint8_t kBootReply = 2;
constexpr uint32_t kMagicCookie = 0x63825363;
constexpr size_t kClientHardwareAddressOffset = 28;
constexpr size_t kOptionsOffset = 240;
constexpr size_t kOptionsSize = 275;

enum MessageType : uint8_t { Discover = 1, Offer = 2, Request = 3, Ack = 5 };

enum Option : uint8_t {
    Pad = 0,
    SubnetMask = 1,
    Router = 3,
    DnsServer = 6,
    DomainName = 15,
    RequestedAddress = 50,
    LeaseTime = 51,
    Type = 53,
    ServerIdentifier = 54,
    End = 255,
};

/// The option's value; empty if it is missing or cut short.
ByteView find_option(ByteView options, Option wanted) {
    for (ByteReader reader{options}; reader.remaining() > 0;) {
        const uint8_t code = reader.u8();
        if (code == End) break;
        if (code == Pad) continue;
        const ByteView value = reader.bytes(reader.u8());
        if (code == wanted) return value;
    }
    return {};
}

/// In network byte order, an address lies in memory as it does on the wire.
ByteView wire_form(const uint32_t& address) {
    return byte_view(&address, sizeof address);
}

void write_option(ByteWriter& writer, Option code, ByteView value) {
    writer.u8(code).u8(static_cast<uint8_t>(value.size())).bytes(value);
}

} // namespace

DhcpResponder::DhcpResponder(const DhcpServerConfig& config, uint32_t address, uint32_t netmask)
    : config_{config}, address_{address}, netmask_{netmask} {
    for (uint32_t offset = 1; offset <= config.max_lease_count; ++offset) {
        leases_.push_back({.addr = __builtin_bswap32(__builtin_bswap32(address) + offset),
                           .lease_time_s = kLeaseTimeSeconds});
    }
}

std::optional<DhcpMessage> DhcpResponder::answer(ByteView request) {
    ByteReader reader{request};
    Mac mac;
    reader.seek(kClientHardwareAddressOffset);
    reader.read(mac);
    reader.seek(kOptionsOffset);
    const ByteView options = reader.bytes(std::min(reader.remaining(), kOptionsSize));

    switch (ByteReader{find_option(options, Type)}.u8()) {
    case Discover:
        if (const auto* lease = offer(mac)) return reply(request, Offer, *lease);
        break;
    case Request:
        if (const auto* lease = assign(mac, find_option(options, RequestedAddress))) {
            return reply(request, Ack, *lease);
        }
        break;
    }
    return {};
}

auto DhcpResponder::find_lease(const Mac& mac) -> DhcpServerEntry* {
    const auto lease = std::ranges::find(leases_, mac, &DhcpServerEntry::mac);
    return lease == leases_.end() ? nullptr : &*lease;
}

auto DhcpResponder::offer(const Mac& mac) -> const DhcpServerEntry* {
    const DhcpServerEntry* own = find_lease(mac);
    return own ? own : find_lease(Mac{});
}

auto DhcpResponder::assign(const Mac& mac, ByteView requested_address) -> const DhcpServerEntry* {
    if (requested_address.size() != sizeof address_) return nullptr;
    if (DhcpServerEntry* own = find_lease(mac)) own->mac = {};
    for (DhcpServerEntry& lease : leases_) {
        if (lease.mac == Mac{} && std::ranges::equal(wire_form(lease.addr), requested_address)) {
            lease.mac = mac;
            return &lease;
        }
    }
    return nullptr;
}

DhcpMessage DhcpResponder::reply(ByteView request, uint8_t type,
                                 const DhcpServerEntry& lease) const {
    DhcpMessage message{};
    ByteWriter writer{message};
    const auto keep = [&](size_t size) { writer.bytes(request.subspan(writer.position(), size)); };

    writer.u8(kBootReply);
    keep(7);                             // htype, hlen, hops, xid
    writer.fill(4);                      // secs, flags
    keep(4);                             // ciaddr
    writer.bytes(wire_form(lease.addr)); // yiaddr
    keep(216);                           // siaddr, giaddr, chaddr, sname, file
    writer.u32_be(kMagicCookie);

    write_option(writer, Type, {&type, 1});
    write_option(writer, ServerIdentifier, wire_form(address_));
    writer.u8(LeaseTime).u8(sizeof lease.lease_time_s).u32_be(lease.lease_time_s);
    write_option(writer, SubnetMask, wire_form(netmask_));
    if (config_.router) write_option(writer, Router, wire_form(config_.router));
    if (config_.domain) write_option(writer, DomainName, byte_view(config_.domain));
    if (config_.dns) write_option(writer, DnsServer, wire_form(config_.dns));
    writer.u8(End);
    return message;
}
