/*
 * Reads and writes raw Ethernet frames, with no state between calls. Parsing narrows a view layer
 * by layer: first the Ethernet payload of the wanted type, then the IP packet of the wanted
 * protocol, then the UDP or TCP header. A frame that fails a step gives an empty optional. A
 * parsed payload is a view into the caller's frame, so it must not outlive those bytes. Building
 * runs from the outside in: the Ethernet and IP headers are written first for a stated size, and
 * the builder must then append exactly that many bytes.
 */
#include "sim/host/packet.h"

#include <algorithm>

namespace sim::packet {
namespace {

using namespace wire;

constexpr size_t kEthernetSize = 14;
constexpr size_t kIpSize = 20;
constexpr size_t kUdpSize = 8;
constexpr size_t kTcpSize = 20;

constexpr uint16_t kTypeIp = 0x0800;
constexpr uint16_t kTypeArp = 0x0806;
constexpr uint8_t kProtocolTcp = 6;
constexpr uint8_t kProtocolUdp = 17;

// The type follows two MAC addresses of 6 bytes each, hence offset 12. A frame that ends with its
// Ethernet header counts as having no payload.
View payload_of_type(View frame, uint16_t type) {
    return be16(frame, 12) == type && frame.size() > kEthernetSize ? frame.subspan(kEthernetSize)
                                                                   : View{};
}

Mac mac_at(View frame, size_t at) {
    Mac mac{};
    std::ranges::copy(slice(frame, at, mac.size()), mac.begin());
    return mac;
}

// Carries beyond 16 bits are added back in until none is left: 0x1FFFE becomes 0xFFFE + 1 =
// 0xFFFF, whose complement is 0. The 32-bit sum has room for 65,537 words, more than an IP packet
// can hold.
uint16_t checksum(View bytes) {
    uint32_t sum = 0;
    for (size_t at = 0; at < bytes.size(); at += 2) sum += be16(bytes, at);
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

/// The IP packet of one protocol in a frame that is no fragment, up to its stated length, and
/// where its payload begins.
std::optional<std::pair<View, size_t>> unfragmented(View frame, uint8_t protocol) {
    const View ip = payload_of_type(frame, kTypeIp);
    // The mask takes the more-fragments bit and the 13-bit offset but not the don't-fragment bit:
    // 0x4000 passes, while 0x2000 (a first fragment) and 0x0001 (a later one) do not.
    const bool is_fragment = (be16(ip, 6) & 0x3FFF) != 0;
    if (u8(ip, 9) != protocol || is_fragment) return {};
    // The low four bits count 32-bit words, so 0x45 puts the payload at 5 * 4 = 20, and a header
    // with options puts it further on.
    return std::pair{ip, (u8(ip, 0) & 0x0F) * size_t{4}};
}

/// Ethernet and IP headers for a payload of `size` bytes.
Bytes frame_head(const Endpoint& from, const Endpoint& to, uint8_t protocol, size_t size) {
    const auto ip_header = [&](uint16_t sum) {
        Bytes header{0x45, 0};
        put_be16(header, kIpSize + size);
        put(header, Bytes{0, 0, 0, 0, 64 /* hops */, protocol});
        put_be16(header, sum);
        put_be32(header, from.address);
        put_be32(header, to.address);
        return header;
    };
    Bytes frame;
    put(frame, to.mac);
    put(frame, from.mac);
    put_be16(frame, kTypeIp);
    // The header is made twice because its checksum is computed with the checksum field at zero.
    put(frame, ip_header(checksum(ip_header(0))));
    return frame;
}

} // namespace

std::optional<uint32_t> arp_sender(View frame) {
    const View arp = payload_of_type(frame, kTypeArp);
    // The sender's IP address follows 8 fixed bytes and the sender's 6-byte MAC. Requests and
    // replies both have it there.
    return arp.empty() ? std::nullopt : std::optional{be32(arp, 14)};
}

std::optional<uint32_t> ip_destination(View frame) {
    const View ip = payload_of_type(frame, kTypeIp);
    return ip.empty() ? std::nullopt : std::optional{be32(ip, 16)};
}

std::optional<Udp> parse_udp(View frame) {
    const auto packet = unfragmented(frame, kProtocolUdp);
    if (!packet) return {};
    const auto [ip, start] = *packet;
    // UDP's own length, which includes its 8-byte header, sets the end, so the padding of a short
    // Ethernet frame stays out of the payload.
    const View udp = slice(ip, start, be16(ip, start + 4));
    if (udp.size() < kUdpSize) return {};
    return Udp{.from = {mac_at(frame, 6), be32(ip, 12), be16(udp, 0)},
               .to = {mac_at(frame, 0), be32(ip, 16), be16(udp, 2)},
               .payload = udp.subspan(kUdpSize)};
}

std::optional<Tcp> parse_tcp(View frame) {
    const auto packet = unfragmented(frame, kProtocolTcp);
    if (!packet) return {};
    const auto [ip, start] = *packet;
    // TCP states no length of its own, so it is what IP's total leaves: 52 - 20 = 32 bytes. The
    // `min` keeps a total below the header's size from wrapping around to a huge number; the
    // result is then 0, which the size check below turns away.
    const View tcp = slice(ip, start, be16(ip, 2) - std::min<size_t>(start, be16(ip, 2)));
    // The high four bits count 32-bit words: 0x80 means 32 bytes, 12 of them options, which the
    // payload skips.
    const size_t header_size = (u8(tcp, 12) >> 4) * size_t{4};
    if (tcp.size() < kTcpSize || tcp.size() < header_size) return {};
    return Tcp{.from = {mac_at(frame, 6), be32(ip, 12), be16(tcp, 0)},
               .to = {mac_at(frame, 0), be32(ip, 16), be16(tcp, 2)},
               .sequence = be32(tcp, 4),
               .acknowledged = be32(tcp, 8),
               .flags = u8(tcp, 13),
               .window = be16(tcp, 14),
               .payload = tcp.subspan(header_size)};
}

Bytes build_udp(const Udp& datagram) {
    const auto& [from, to, payload] = datagram;
    Bytes frame = frame_head(from, to, kProtocolUdp, kUdpSize + payload.size());
    put_be16(frame, from.port);
    put_be16(frame, to.port);
    put_be16(frame, kUdpSize + payload.size());
    put_be16(frame, 0); // no checksum
    put(frame, payload);
    return frame;
}

Bytes build_tcp(const Tcp& segment) {
    const auto& [from, to, sequence, acknowledged, flags, window, payload] = segment;
    const auto header = [&](uint16_t sum) {
        Bytes header;
        put_be16(header, from.port);
        put_be16(header, to.port);
        put_be32(header, sequence);
        put_be32(header, acknowledged);
        // Five words in the high four bits: 20 / 4 << 4 is 0x50.
        put(header, Bytes{kTcpSize / 4 << 4, flags});
        put_be16(header, window);
        put_be16(header, sum);
        put_be16(header, 0); // nothing urgent
        return header;
    };
    // The checksum covers a pseudo-header of the addresses, the protocol and the length too.
    Bytes summed;
    put_be32(summed, from.address);
    put_be32(summed, to.address);
    // Written as 16 bits, the protocol brings along the zero byte that the pseudo-header has
    // before it.
    put_be16(summed, kProtocolTcp);
    put_be16(summed, kTcpSize + payload.size());
    put(summed, header(0));
    put(summed, payload);
    Bytes frame = frame_head(from, to, kProtocolTcp, kTcpSize + payload.size());
    put(frame, header(checksum(summed)));
    put(frame, payload);
    return frame;
}

} // namespace sim::packet
