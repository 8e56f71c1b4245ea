#include "sim/host/packet.h"

#include <algorithm>

namespace sim::packet {
namespace {

using namespace wire;

constexpr size_t kEthernetSize = 14;
constexpr size_t kIpSize = 20;
constexpr size_t kUdpSize = 8;

constexpr uint16_t kTypeIp = 0x0800;
constexpr uint16_t kTypeArp = 0x0806;
constexpr uint8_t kProtocolUdp = 17;

View payload_of_type(View frame, uint16_t type) {
    return be16(frame, 12) == type && frame.size() > kEthernetSize ? frame.subspan(kEthernetSize)
                                                                   : View{};
}

Mac mac_at(View frame, size_t at) {
    Mac mac{};
    std::ranges::copy(slice(frame, at, mac.size()), mac.begin());
    return mac;
}

uint16_t checksum(View bytes) {
    uint32_t sum = 0;
    for (size_t at = 0; at < bytes.size(); at += 2) sum += be16(bytes, at);
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

} // namespace

std::optional<uint32_t> arp_sender(View frame) {
    const View arp = payload_of_type(frame, kTypeArp);
    return arp.empty() ? std::nullopt : std::optional{be32(arp, 14)};
}

std::optional<uint32_t> ip_destination(View frame) {
    const View ip = payload_of_type(frame, kTypeIp);
    return ip.empty() ? std::nullopt : std::optional{be32(ip, 16)};
}

std::optional<Udp> parse_udp(View frame) {
    const View ip = payload_of_type(frame, kTypeIp);
    const bool is_fragment = (be16(ip, 6) & 0x3FFF) != 0;
    if (u8(ip, 9) != kProtocolUdp || is_fragment) return {};
    const size_t start = (u8(ip, 0) & 0x0F) * size_t{4};
    const View udp = slice(ip, start, be16(ip, start + 4));
    if (udp.size() < kUdpSize) return {};
    return Udp{.from = {mac_at(frame, 6), be32(ip, 12), be16(udp, 0)},
               .to = {mac_at(frame, 0), be32(ip, 16), be16(udp, 2)},
               .payload = udp.subspan(kUdpSize)};
}

Bytes build_udp(const Udp& datagram) {
    const auto& [from, to, payload] = datagram;
    const auto ip_header = [&](uint16_t sum) {
        Bytes header{0x45, 0};
        put_be16(header, kIpSize + kUdpSize + datagram.payload.size());
        put(header, Bytes{0, 0, 0, 0, 64 /* hops */, kProtocolUdp});
        put_be16(header, sum);
        put_be32(header, datagram.from.address);
        put_be32(header, datagram.to.address);
        return header;
    };
    Bytes frame;
    put(frame, to.mac);
    put(frame, from.mac);
    put_be16(frame, kTypeIp);
    put(frame, ip_header(checksum(ip_header(0))));
    put_be16(frame, from.port);
    put_be16(frame, to.port);
    put_be16(frame, kUdpSize + payload.size());
    put_be16(frame, 0); // no checksum
    put(frame, payload);
    return frame;
}

} // namespace sim::packet
