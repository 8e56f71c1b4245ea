/*
 * Simulates a small home network with a router, a DNS server and one leased address for the
 * device. Each frame from the device is either answered here, if it is a DNS query about a name
 * that this network decides itself, or passed to the UserStack if its destination is reachable, or
 * dropped. Without internet, the router is the only reachable address and names that are not local
 * do not exist. Frames count only between link_up() and link_down().
 */
#include <cctype>

#include "sim/host/network.h"
#include "sim/host/packet.h"
#include "sim/host/user_stack.h"

namespace sim {
namespace {

using namespace wire;
using packet::ipv4;

constexpr uint32_t kRouter = ipv4(192, 168, 76, 1);
constexpr uint32_t kDnsServer = ipv4(192, 168, 76, 2);
constexpr uint32_t kFirstLease = ipv4(192, 168, 76, 100);
constexpr uint32_t kNetmask = ipv4(255, 255, 255, 0);
constexpr uint32_t kFirstMulticast = ipv4(224, 0, 0, 0);

/// That of the device's Wi-Fi interface.
constexpr size_t kMtu = 1005;

constexpr size_t kDnsHeaderSize = 12;
constexpr uint16_t kDnsTypeA = 1;

bool is_on_lan(uint32_t address) {
    return (address & kNetmask) == (kRouter & kNetmask);
}

struct Question {
    std::string last_label; ///< In lower case.
    uint16_t type = 0;
    View bytes;
};

// Reads the first question, whose name is a run of labels, each behind its length, up to a zero.
// For broker.TEST the lengths are at 12 and 19 and the zero at 24, so the type is at 25 and the
// question takes 17 bytes. Only the last label is kept, as it alone decides who answers.
std::optional<Question> parse_question(View query) {
    Question question;
    size_t at = kDnsHeaderSize;
    for (; u8(query, at) != 0; at += 1 + u8(query, at)) {
        question.last_label.clear();
        for (const uint8_t c : slice(query, at + 1, u8(query, at))) {
            question.last_label += static_cast<char>(std::tolower(c));
        }
    }
    question.type = be16(query, at + 1);
    question.bytes = slice(query, kDnsHeaderSize, at + 5 - kDnsHeaderSize);
    if (question.bytes.empty()) return {};
    return question;
}

// A local name asked for with another type than A gets a success without records. "No such name"
// would deny the name for every type.
Bytes dns_answer(View query, const Question& question, bool exists) {
    const bool has_record = exists && question.type == kDnsTypeA;
    Bytes answer;
    put_be16(answer, be16(query, 0));
    put_be16(answer, exists ? 0x8180 : 0x8183); // a recursive answer; 3 is "no such name"
    for (const size_t count : {1, int{has_record}, 0, 0}) put_be16(answer, count);
    // The question must directly follow the 12-byte header, because the record below names it by a
    // pointer to offset 12.
    put(answer, question.bytes);
    if (has_record) {
        // The question's name, type A, class IN, for 60 s, four bytes.
        put(answer, Bytes{0xC0, kDnsHeaderSize, 0, kDnsTypeA, 0, 1, 0, 0, 0, 60, 0, 4});
        put_be32(answer, kRouter);
    }
    return answer;
}

class Lan final : public Network {
public:
    Lan(const std::vector<PortForward>& forwards, bool internet)
        : stack_{forwards}, internet_{internet} {}

    void link_up(Transmit transmit) override {
        transmit_ = std::move(transmit);
        stack_.start({kRouter, kNetmask, kFirstLease, kDnsServer, kMtu}, transmit_);
    }

    void link_down(bool expected) override {
        // An empty transmit_ marks the link as down, and receive() then drops what still comes.
        transmit_ = nullptr;
        stack_.stop(expected);
    }

    void receive(View frame) override {
        if (!transmit_) return;
        // A device that has given itself an address announces it.
        if (const auto sender = packet::arp_sender(frame); sender && is_on_lan(*sender)) {
            stack_.forward_to(*sender);
        }
        const auto udp = packet::parse_udp(frame);
        // This comes before the check of the destination, which without internet would drop every
        // query to the DNS server.
        if (udp && answer_locally(*udp)) return;
        const bool is_dhcp =
            udp && udp->to.address == packet::kBroadcast && udp->to.port == packet::kDhcpServerPort;
        // DHCP goes to the broadcast address, which is_reachable() refuses, so it is let through
        // by name. A frame without an IP destination, such as ARP, counts as meant for the router.
        if (is_dhcp || is_reachable(packet::ip_destination(frame).value_or(kRouter))) {
            stack_.receive(frame);
        }
    }

private:
    // With internet, this still excludes the network's other addresses, multicast and broadcast.
    bool is_reachable(uint32_t address) const {
        if (address == kRouter) return true;
        return internet_ &&
               (address == kDnsServer || (!is_on_lan(address) && address < kFirstMulticast));
    }

    bool answer_locally(const packet::Udp& udp) {
        if (udp.to.address != kDnsServer || udp.to.port != packet::kDnsPort) return false;
        const auto question = parse_question(udp.payload);
        if (!question) return false;
        const bool is_local = question->last_label == "localhost" || question->last_label == "test";
        // With internet, other names are left to the real DNS, except those under "invalid", which
        // are denied here.
        if (!is_local && internet_ && question->last_label != "invalid") return false;
        transmit_(
            packet::build_udp({udp.to, udp.from, dns_answer(udp.payload, *question, is_local)}));
        return true;
    }

    UserStack stack_;
    const bool internet_;
    Transmit transmit_;
};

} // namespace

std::unique_ptr<Network> make_lan(const std::vector<PortForward>& forwards, bool internet) {
    return std::make_unique<Lan>(forwards, internet);
}

} // namespace sim
