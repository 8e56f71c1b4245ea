/*
 * Carries out the client's half of a DHCP exchange. The constructor broadcasts a discover message,
 * receive() answers an offer with a request for the offered address, and the acknowledgement
 * yields the lease. The retry timer starts the exchange afresh from its first message, and only an
 * acknowledgement stops it.
 */
#include "sim/host/dhcp_client.h"

namespace sim {
namespace {

using namespace wire;

constexpr packet::Mac kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint32_t kTransaction = 0x4B454C4D;
constexpr uint32_t kMagicCookie = 0x63825363;

constexpr size_t kTransactionAt = 4;
constexpr size_t kOfferedAddressAt = 16;
constexpr size_t kClientMacAt = 28;
constexpr size_t kCookieAt = 236;
constexpr size_t kMessageSize = 548;

enum Type : uint8_t { kDiscover = 1, kOffer = 2, kRequest = 3, kAck = 5 };
enum Option : uint8_t { kNetmask = 1, kRequested = 50, kType = 53, kServer = 54, kEnd = 255 };

// Walks the options behind the four-byte cookie, each a code, a length and a value. With 53, 1, 2
// at offset 240, a search for 53 gives the one byte at 242, and any other search goes on at 243. A
// zero is padding without a length byte, so it is stepped over singly.
View option(View message, Option code) {
    for (size_t at = kCookieAt + 4; at < message.size() && message[at] != kEnd;) {
        if (message[at] == code) return slice(message, at + 2, u8(message, at + 1));
        at += message[at] == 0 ? 1 : 2 + u8(message, at + 1);
    }
    return {};
}

} // namespace

DhcpClient::DhcpClient(Network::Transmit transmit) : transmit_{std::move(transmit)} {
    discover();
}

auto DhcpClient::receive(View frame) -> std::optional<Lease> {
    const auto udp = packet::parse_udp(frame);
    if (!udp || udp->to.port != packet::kDhcpClientPort) return {};
    const View message = udp->payload;
    if (be32(message, kTransactionAt) != kTransaction) return {};

    // Read before the type is known, because an offer's address and server also go into the
    // request.
    const Lease lease{be32(message, kOfferedAddressAt), be32(option(message, kNetmask), 0),
                      be32(option(message, kServer), 0)};
    const uint8_t type = u8(option(message, kType), 0);
    if (type == kOffer) {
        Bytes options;
        for (const auto& [code, address] :
             {std::pair{kRequested, lease.address}, {kServer, lease.server}}) {
            put(options, Bytes{code, 4});
            put_be32(options, address);
        }
        send(kRequest, options);
    }
    // An offer ends here too: the request is out, but nothing is leased until the server
    // acknowledges it.
    if (type != kAck) return {};
    retry_.stop();
    return lease;
}

void DhcpClient::discover() {
    retry_.start(1_s);
    send(kDiscover);
}

void DhcpClient::send(uint8_t type, View more_options) {
    Bytes message{1 /* request */, 1 /* Ethernet */, kMac.size(), 0};
    put_be32(message, kTransaction);
    // Growing the message fills the skipped header fields with zeros and puts the next field at
    // its fixed offset.
    message.resize(kClientMacAt);
    put(message, kMac);
    message.resize(kCookieAt);
    put_be32(message, kMagicCookie);
    put(message, Bytes{kType, 1, type});
    put(message, more_options);
    message.push_back(kEnd);
    message.resize(kMessageSize);
    transmit_(packet::build_udp({{kMac, 0, packet::kDhcpClientPort},
                                 {kBroadcastMac, packet::kBroadcast, packet::kDhcpServerPort},
                                 message}));
}

} // namespace sim
